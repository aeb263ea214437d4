// The About page.
#include "ui/AboutPage.h"

#include <QTextBrowser>
#include <QVBoxLayout>

#include "platform/FileLocations.h"
#include "rtf/AboutText.h"

namespace {

// Builds a page with one text browser that fills it, and on request loads the first information
// file found, turned from RTF into HTML.
constexpr const char* kAboutFile = "quorin_web.rtf";

}  // namespace

AboutPage::AboutPage(QWidget* parent) : QWidget(parent) {
    RichEdit1 = new QTextBrowser(this);
    RichEdit1->setObjectName("RichEdit1");
    RichEdit1->setAccessibleName("About");
    RichEdit1->setOpenExternalLinks(true);
    RichEdit1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setCursor(Qt::PointingHandCursor);
    // The viewport covers the browser's area and has a cursor of its own, so the one set on the
    // page would not show over the text.
    RichEdit1->viewport()->setCursor(Qt::PointingHandCursor);
    auto* fill = new QVBoxLayout(this);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(RichEdit1);
}

void AboutPage::loadAboutText() {
    // The current folder's file first, as always; an installed program brings its own.
    const std::string html =
        aboutTextHtml({kAboutFile, platform::installedDataFolder() + kAboutFile});
    if (!html.empty())
        RichEdit1->setHtml(QString::fromUtf8(html));
}
