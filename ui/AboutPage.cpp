// The About page: the information text from "quorin_web.rtf" in the current folder, else from
// the installed data folder.
#include <QTextBrowser>
#include <QVBoxLayout>

#include "platform/ExecutablePath.h"
#include "platform/FileLocations.h"
#include "rtf/AboutText.h"
#include "ui/UnitQuorinMetMain.h"

namespace {

constexpr const char* kAboutFile = "quorin_web.rtf";

}  // namespace

void TForm1::createAboutPage() {
    RichEdit1 = new QTextBrowser(TabSheet4);
    RichEdit1->setObjectName("RichEdit1");
    RichEdit1->setAccessibleName("About");
    RichEdit1->setOpenExternalLinks(true);
    RichEdit1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    TabSheet4->setCursor(Qt::PointingHandCursor);
    RichEdit1->viewport()->setCursor(Qt::PointingHandCursor);
    auto* fill = new QVBoxLayout(TabSheet4);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(RichEdit1);
}

void TForm1::loadAboutText() {
    // The current folder's file first, as always; an installed program brings its own.
    std::string path = kAboutFile;
    if (!platform::fileExists(path))
        path = platform::installedDataFolder() + kAboutFile;
    const std::string html = aboutTextHtml(path);
    if (!html.empty())
        RichEdit1->setHtml(QString::fromUtf8(html));
}
