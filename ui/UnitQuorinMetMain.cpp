// The main window: construction, the controller's window slots, the timer and the close.
#include "ui/UnitQuorinMetMain.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "control/SafeStop.h"
#include "control/Session.h"
#include "records/Settings.h"
#include "ui/AboutPage.h"
#include "ui/CommandLine.h"
#include "ui/ConfigPage.h"
#include "ui/DataSetPage.h"
#include "ui/ErrorBox.h"
#include "ui/Fonts.h"
#include "ui/LinkStatusBar.h"
#include "ui/PlanPage.h"
#include "ui/PlotPage.h"
#include "ui/ProcessPage.h"
#include "ui/RunsPage.h"
#include "ui/TickTrace.h"
#include "ui/TrafficMonitor.h"
#include "ui/UnitQuorinMetVarFrame.h"

namespace {

constexpr int kFormPixels = 13;
// QUORINMET_PLOT_FILES open this long after the start, when the start-up's writes are done.
constexpr std::chrono::milliseconds kPlotFilesDelay{3000};

// The commands' failures reach the operator in the error box; messages name files, whose names
// are in the local 8-bit encoding.
void reportInErrorBox(const std::string& message) {
    showErrorBox(QString::fromLocal8Bit(message.c_str()));
}

}  // namespace

TForm1::TForm1(Session& session, QWidget* parent) : QWidget(parent), Core(session) {
    // The link starts before the window is built (unless the program started it already), so the
    // instrument hears from the program as soon as its port is open; the window catches up with
    // what the start-up set once it stands.
    Core.commands().ReportError = reportInErrorBox;
    if (!Core.started()) {
        Core.startUp();
        showingErrors([this] { Core.tick(); })();
    }

    setObjectName("Form1");
    setWindowTitle(QString::fromStdString(titleWithProfile("QuorinMet")));
    setFont(windowsFont("Arial", kFormPixels));

    createLeftColumn();
    createPages();
    createStatusBar();

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(kTickInterval);
    // Precise timing stands in for the 1 ms system timer resolution the cycle was designed with.
    Timer1->setTimerType(Qt::PreciseTimer);
    TickGaps = TickTrace::fromEnvironment();
    // A tick that fails shows its error itself: it must not unwind through Qt.
    connect(Timer1, &QTimer::timeout, this, showingErrors([this] { Timer1Timer(); }));
    connect(Config->TrafficButton, &QPushButton::clicked, this,
            showingErrors([this] { openTrafficMonitor(); }));

    fillWindowSlots();
    NewsSubscription = Core.subscribe([this](const SessionEvent& event) { takeNews(event); });
    Core.showStartUp();
    ShowSettings();
    Config->showFlags();
    About->loadAboutText();
    PlotPage1->restoreState();
    Timer1->start();
    // Asked once the window stands, so that the question shows over it.
    QTimer::singleShot(0, PlanPage1, showingErrors([this] { PlanPage1->offerResume(); }));
    // For measuring what the monitor costs (scripts/perf/window.sh): open from the start.
    if (std::getenv("QUORINMET_TRAFFIC_MONITOR") != nullptr)
        openTrafficMonitor();
    // For measuring what opening result files costs the cycle (scripts/perf/plot-files.sh):
    // the files of QUORINMET_PLOT_FILES (separated by ":") open once the link runs, and the
    // time their reading took goes to standard error.
    if (const char* files = std::getenv("QUORINMET_PLOT_FILES"))
        QTimer::singleShot(kPlotFilesDelay, this, [this, paths = QString::fromLocal8Bit(files)] {
            const auto start = std::chrono::steady_clock::now();
            connect(
                PlotPage1, &PlotPage::filesRead, this,
                [start] {
                    const auto took = std::chrono::steady_clock::now() - start;
                    std::fprintf(
                        stderr, "QUORINMET_PLOT_FILES read in %lld ms\n",
                        static_cast<long long>(
                            std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
                },
                Qt::SingleShotConnection);
            PlotPage1->openFiles(paths.split(':'));
        });
}

TForm1::~TForm1() {
    Core.unsubscribe(NewsSubscription);
    Controller.Window = WindowSlots{};
    Core.commands().ReportError = nullptr;
}

void TForm1::takeNews(const SessionEvent& event) {
    PlotPage1->onSessionEvent(event);
    PlanPage1->onSessionEvent(event);
    Runs->onSessionEvent(event);
    if (const auto* link = std::get_if<LinkChanged>(&event)) {
        StatusBar->showLink(*link);
        Config->showLinkDown(link->Reason);
    } else if (const auto* started = std::get_if<RunStarted>(&event)) {
        StatusBar->showRunStarted(started->Run);
    } else if (const auto* ended = std::get_if<RunEnded>(&event)) {
        StatusBar->showRunEnded(ended->Outcome);
    } else if (const auto* broker = std::get_if<BrokerChanged>(&event)) {
        StatusBar->showBroker(*broker);
        Config->showBroker(*broker);
    } else if (const auto* notice = std::get_if<Notice>(&event)) {
        // A safe stop not confirmed is in the processes' notice too.
        if (notice->Source == NoticeSource::Process)
            Process->showNotice(notice->Text);
    }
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
    window.WriteGridHeader = [this] { DataSet->writeGridHeader(); };
    window.RedrawGrid = [this](int variable, int column) { DataSet->redrawGrid(variable, column); };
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

void TForm1::ShowSettings() {
    if (Controller.EditHoldOff > 0)
        return;
    Config->showSettings();
    Process->showProgress();
}

void TForm1::TakeSettings() {
    Config->takeSettings();
    Settings.ActTab = PageControl1->currentIndex();
    Settings.FormTop = y();
    Settings.FormLeft = x();
}

void TForm1::SelectComboItem(ComboBox combo, int index) {
    switch (combo) {
        case ComboBox::LowLevel:
            Process->ComboBox1->setCurrentIndex(index);
            break;
        case ComboBox::HighLevel:
            Process->ComboBox2->setCurrentIndex(index);
            break;
        case ComboBox::Group:
            ComboBox3->setCurrentIndex(index);
            break;
    }
}

void TForm1::MoveWindow(int top, int left) {
    move(left, top);
}

void TForm1::Timer1Timer() {
    if (TickGaps)
        TickGaps->tick();
    Core.tick();
}

void TForm1::openTrafficMonitor() {
    if (Traffic == nullptr)
        Traffic = new TrafficMonitor(Core, this);
    Traffic->show();
    Traffic->raise();
    Traffic->activateWindow();
}

void TForm1::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeForSize();
}

void TForm1::closeEvent(QCloseEvent* event) {
    Timer1->stop();
    // The heater is not left at a run's current when the program goes: a run ends keeping its
    // samples, and the cycle runs on here (at most a second) until the instrument has the safe
    // set point.
    if (const std::string failure =
            Core.stopSafelyBeforeExit(RunEnd::Stopped, "the window was closed", true);
        !failure.empty())
        std::fprintf(stderr, "quorinmet: %s\n", failure.c_str());
    PlotPage1->saveState();
    // The window closes even when the settings cannot be written: the command reports it.
    Core.commands().Close();
    event->accept();
}
