// The main window: construction, the controller's window slots, the timer and the close.
#include "ui/UnitQuorinMetMain.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdlib>

#include "control/Commands.h"
#include "platform/TickCount.h"
#include "platform/WriteError.h"
#include "records/Settings.h"
#include "store/SettingsFile.h"
#include "ui/ErrorBox.h"
#include "ui/Fonts.h"
#include "ui/GridCellDelegate.h"
#include "ui/LinkStatusBar.h"
#include "ui/PlotPage.h"
#include "ui/TickTrace.h"
#include "ui/UnitQuorinMetVarFrame.h"

namespace {

// The window measures 843 x 690 with the borders (8 pixels) and the caption (31 pixels) of the
// desktop it was designed on; the client area holds the left column and the pages.
constexpr int kClientWidth = 843 - 2 * 8;
constexpr int kClientHeight = 690 - 8 - 31;
constexpr int kFormPixels = 13;

constexpr const char* kDataSetFilter = "*.dsf";

}  // namespace

TForm1::TForm1(QWidget* parent) : QWidget(parent) {
    setObjectName("Form1");
    setWindowTitle("QuorinMet");
    setFont(windowsFont("Arial", kFormPixels));
    resize(kClientWidth, kClientHeight);

    createLeftColumn();
    createConfigPage();
    createDataSetPage();
    createProcessPage();
    createAboutPage();
    createPlotPage();
    PageControl1->setCurrentWidget(TabSheet1);
    // The status bar goes below the pages; the window grows by its height.
    StatusBar = new LinkStatusBar(this, LinkReasonLabel);
    StatusBar->setGeometry(0, kClientHeight, kClientWidth, StatusBar->sizeHint().height());
    resize(kClientWidth, kClientHeight + StatusBar->height());
    if (!Commands.ReportError)
        Commands.ReportError = [](const std::string& message) {
            showErrorBox(QString::fromLocal8Bit(message.c_str()));
        };

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(kTickInterval);
    // Precise timing stands in for the 1 ms system timer resolution the cycle was designed with.
    Timer1->setTimerType(Qt::PreciseTimer);
    TickGaps = TickTrace::fromEnvironment();

    OpenDialog1 = [this](const QString& folder) {
        return QFileDialog::getOpenFileName(this, QString(), folder, kDataSetFilter);
    };
    SaveDialog1 = [this](const QString& folder) {
        return QFileDialog::getSaveFileName(this, QString(), folder + kDefaultDataSetFile,
                                            kDataSetFilter);
    };

    connectHandlers();
    fillWindowSlots();

    StartUp();
    ShowSettings();
    CheckBox1->setChecked(Settings.AddRecordIdx != 0);
    CheckBox2->setChecked(Settings.AddRecordDateTime != 0);
    CheckBox3->setChecked(Settings.LoadDataSet != 0);
    loadAboutText();
    PlotPage1->restoreState();
    Timer1->start();
    // For measuring what the monitor costs (scripts/perf/window.sh): open from the start.
    if (std::getenv("QUORINMET_TRAFFIC_MONITOR") != nullptr)
        TrafficButtonClick();
}

TForm1::~TForm1() {
    Controller.Window = WindowSlots{};
}

void TForm1::connectHandlers() {
    // The handlers that write files may throw; each shows its error itself (see showingErrors).
    connect(Timer1, &QTimer::timeout, this, showingErrors([this] { Timer1Timer(); }));
    connect(Timer1, &QTimer::timeout, PlotPage1, &PlotPage::afterTick);
    for (QLineEdit* edit : {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6})
        edit->installEventFilter(this);
    StringGrid1->installEventFilter(this);
    CellDelegate = new GridCellDelegate(this, [this](int key) { StringGrid1KeyDown(key); });
    StringGrid1->setItemDelegate(CellDelegate);
    connect(StringGrid1, &QTableWidget::currentCellChanged, this, [this](int row, int column) {
        // The grid's row 0 is its header row.
        if (row >= 0)
            StringGrid1SelectCell(column, row + 1);
    });
    connect(ComboBox3, &QComboBox::activated, this, &TForm1::ComboBox3Change);

    const std::pair<QPushButton*, void (TForm1::*)()> clicks[] = {
        {Button1, &TForm1::Button1Click},
        {Button5, &TForm1::Button5Click},
        {TrafficButton, &TForm1::TrafficButtonClick},
        {Button4, &TForm1::Button4Click},
        {Button6, &TForm1::Button6Click},
        {Button7, &TForm1::Button7Click},
        {Button8, &TForm1::Button8Click},
        {Button9, &TForm1::Button9Click},
        {Button2, &TForm1::Button2Click},
        {Button3, &TForm1::Button3Click},
        {Button10, &TForm1::Button10Click},
        {Button11, &TForm1::Button11Click},
        {Button12, &TForm1::Button12Click},
    };
    for (const auto& [button, handler] : clicks)
        connect(button, &QPushButton::clicked, this,
                showingErrors([this, handler = handler] { (this->*handler)(); }));
}

void TForm1::fillWindowSlots() {
    WindowSlots& window = Controller.Window;
    window.RefreshPanels = [this] {
        if (PanelTable[0] != nullptr)
            PanelTable[0]->refreshChain();
    };
    window.ChainPanels = [this] { ChainPanels(); };
    window.BindPanel = [this](int index, CQuorinMetDataItem* variable) {
        PanelTable[index]->bindVariable(nullptr, variable);
    };
    window.ShowPanel = [this](int index, bool visible) { PanelTable[index]->setVisible(visible); };
    window.WriteGridHeader = [this] { WriteGridHeader(); };
    window.RedrawGrid = [this](int variable, int column) { RedrawGrid(variable, column); };
    window.ShowSettings = [this] { ShowSettings(); };
    window.TakeSettings = [this] { TakeSettings(); };
    window.SelectComboItem = [this](ComboBox combo, int index) { SelectComboItem(combo, index); };
    window.MoveWindow = [this](int top, int left) { MoveWindow(top, left); };
}

void TForm1::ChainPanels() {
    TQuorinMetVarFrame* previous = nullptr;
    for (TQuorinMetVarFrame* panel : QuorinMetVarFrame) {
        panel->bindVariable(previous, nullptr);
        previous = panel;
    }
    PanelTable = QuorinMetVarFrame;
}

void TForm1::SelectComboItem(ComboBox combo, int index) {
    switch (combo) {
        case ComboBox::LowLevel:
            ComboBox1->setCurrentIndex(index);
            break;
        case ComboBox::HighLevel:
            ComboBox2->setCurrentIndex(index);
            break;
        case ComboBox::Group:
            ComboBox3->setCurrentIndex(index);
            break;
    }
}

void TForm1::MoveWindow(int top, int left) {
    move(left, top);
}

void TForm1::ComboBox3Change() {
    Settings.ActPage = ComboBox3->currentIndex();
}

void TForm1::Timer1Timer() {
    if (TickGaps)
        TickGaps->tick();
    Tick();
    StatusBar->refresh(platform::GetTickCount());
    showProcessNotice();
}

void TForm1::FormClose() {
    Timer1->stop();
    PlotPage1->saveState();
    TakeSettings();
    // The window closes even when the settings cannot be written.
    try {
        QuorinMetVars.WriteAll();
    } catch (const platform::WriteError& error) {
        showErrorBox(QString::fromLocal8Bit(error.what()));
    }
}

void TForm1::createPlotPage() {
    TabSheet5 = new QWidget;
    TabSheet5->setObjectName("TabSheet5");
    PageControl1->addTab(TabSheet5, "Plot");
    auto* layout = new QVBoxLayout(TabSheet5);
    layout->setContentsMargins(0, 0, 0, 0);
    PlotPage1 = new PlotPage(TabSheet5);
    layout->addWidget(PlotPage1);
}

void TForm1::closeEvent(QCloseEvent* event) {
    FormClose();
    event->accept();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        if (watched == StringGrid1)
            StringGrid1KeyDown(static_cast<QKeyEvent*>(event)->key());
        else  // the six Config edit boxes share one handler
            Edit1KeyPress();
    }
    return QWidget::eventFilter(watched, event);
}
