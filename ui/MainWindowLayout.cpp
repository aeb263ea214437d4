// The main window's elements and where they stand: the left column, the pages and the status bar,
// at the designed size and larger.
#include <QComboBox>
#include <QFrame>
#include <QTabWidget>
#include <QVBoxLayout>

#include "catalogue/Catalogue.h"
#include "control/Commands.h"
#include "control/Controller.h"
#include "model/VariableTable.h"
#include "ui/AboutPage.h"
#include "ui/ConfigPage.h"
#include "ui/DataSetPage.h"
#include "ui/Fonts.h"
#include "ui/LinkStatusBar.h"
#include "ui/PageControls.h"
#include "ui/PlanPage.h"
#include "ui/PlotPage.h"
#include "ui/ProcessPage.h"
#include "ui/RunsPage.h"
#include "ui/UnitQuorinMetMain.h"
#include "ui/UnitQuorinMetVarFrame.h"

namespace {

// The window measures 843 x 690 with the borders (8 pixels) and the caption (31 pixels) of the
// desktop it was designed on; the client area holds the left column and the pages, and the
// status bar goes below them.
const QSize kClientSize(843 - 2 * 8, 690 - 8 - 31);
const QRect kLeftColumnRect(0, 0, 305, 649);
const QRect kPageControlRect(312, 0, 513, 649);
constexpr int kGroupSelectorLeft = 8;
constexpr int kGroupSelectorTop = 20;
constexpr int kGroupSelectorWidth = 273;
constexpr int kGroupSelectorPixels = 19;
constexpr int kPanelLeft = 8;
constexpr int kFirstPanelTop = 64;
constexpr int kPanelHeight = 56;

// The page is built on the page control, so that its captions are measured in the window's
// font, and then shown under its tab.
template <typename Page>
Page* addPage(QTabWidget* pages, const char* name, const char* caption) {
    auto* page = new Page(pages);
    page->setObjectName(name);
    pages->addTab(page, caption);
    return page;
}

}  // namespace

void TForm1::createLeftColumn() {
    Panel1 = new QFrame(this);
    Panel1->setObjectName("Panel1");
    Panel1->setGeometry(kLeftColumnRect);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);

    ComboBox3 = makeComboBox(Panel1, "ComboBox3", "Group", GroupNames);
    ComboBox3->setFont(windowsFont("Arial", kGroupSelectorPixels));
    ComboBox3->setGeometry(kGroupSelectorLeft, kGroupSelectorTop, kGroupSelectorWidth,
                           ComboBox3->sizeHint().height());
    connect(ComboBox3, &QComboBox::activated, this, [](int index) { Commands.ChooseGroup(index); });

    for (int k = 0; k < kPanelCount; ++k) {
        auto* panel = new TQuorinMetVarFrame(Panel1);
        panel->setObjectName(QString("QuorinMetVarFrame%1").arg(k + 1));
        panel->move(kPanelLeft, kFirstPanelTop + kPanelHeight * k);
        QuorinMetVarFrame[k] = panel;
    }
}

void TForm1::createPages() {
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName("PageControl1");
    PageControl1->setGeometry(kPageControlRect);
    Config = addPage<ConfigPage>(PageControl1, "TabSheet1", "Config");
    DataSet = addPage<DataSetPage>(PageControl1, "TabSheet2", "DataSet");
    Process = addPage<ProcessPage>(PageControl1, "TabSheet3", "Process");
    About = addPage<AboutPage>(PageControl1, "TabSheet4", "About");
    TabSheet5 = new QWidget;
    TabSheet5->setObjectName("TabSheet5");
    PageControl1->addTab(TabSheet5, "Plot");
    auto* plot = new QVBoxLayout(TabSheet5);
    plot->setContentsMargins(0, 0, 0, 0);
    PlotPage1 = new PlotPage(TabSheet5);
    plot->addWidget(PlotPage1);
    PlanPage1 = new PlanPage(Core, PageControl1);
    PlanPage1->setObjectName("TabSheet6");
    PageControl1->addTab(PlanPage1, "Plan");
    Runs = addPage<RunsPage>(PageControl1, "TabSheet7", "Runs");
    Runs->setCatalogueFile(catalogueFile());
    connect(Runs, &RunsPage::plotRequested, this, [this](const QStringList& files) {
        PlotPage1->openFiles(files);
        if (!PlotPage1->inOwnWindow())
            PageControl1->setCurrentWidget(TabSheet5);
    });
    PageControl1->setCurrentWidget(Config);
}

void TForm1::createStatusBar() {
    StatusBar = new LinkStatusBar(this);
    // Smaller, the pages' controls would be cut; larger, the pages take the space.
    const QSize designed(kClientSize.width(),
                         kClientSize.height() + StatusBar->sizeHint().height());
    setMinimumSize(designed);
    resize(designed);
    placeForSize();
}

void TForm1::placeForSize() {
    if (StatusBar == nullptr)
        return;
    const int statusHeight = StatusBar->sizeHint().height();
    // What the window has beyond its designed client area.
    const QSize extra(width() - kClientSize.width(),
                      height() - statusHeight - kClientSize.height());
    Panel1->setGeometry(kLeftColumnRect.adjusted(0, 0, 0, extra.height()));
    PageControl1->setGeometry(kPageControlRect.adjusted(0, 0, extra.width(), extra.height()));
    DataSet->useExtraSpace(extra);
    StatusBar->setGeometry(0, height() - statusHeight, width(), statusHeight);
}
