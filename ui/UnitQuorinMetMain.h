// The main window: the group selector with the ten variable panels beside the Config, DataSet,
// Process, About, Plot and Runs pages; its 20 ms timer drives the controller.
#pragma once

#include <QWidget>
#include <array>
#include <memory>

#include "control/Controller.h"
#include "control/SessionEvent.h"

class AboutPage;
class CQuorinMetDataItem;
class ConfigPage;
class DataSetPage;
class LinkStatusBar;
class PlanPage;
class PlotPage;
class ProcessPage;
class RunsPage;
class QComboBox;
class QFrame;
class QTabWidget;
class QTimer;
class Session;
class TQuorinMetVarFrame;
class TickTrace;
class TrafficMonitor;

class TForm1 : public QWidget {
    Q_OBJECT

public:
    // Builds the window, fills the controller's window slots and the commands' error channel,
    // subscribes to the session's news and runs the start-up.
    explicit TForm1(Session& session, QWidget* parent = nullptr);
    // Empties the controller's window slots and the error channel and ends the subscription.
    ~TForm1() override;
    TForm1(const TForm1&) = delete;
    TForm1& operator=(const TForm1&) = delete;

    // Elements, by the names the window gives them.
    QFrame* Panel1 = nullptr;
    QComboBox* ComboBox3 = nullptr;
    std::array<TQuorinMetVarFrame*, kPanelCount> QuorinMetVarFrame{};  // 1 to 10, top down
    QTabWidget* PageControl1 = nullptr;
    ConfigPage* Config = nullptr;    // TabSheet1
    DataSetPage* DataSet = nullptr;  // TabSheet2
    ProcessPage* Process = nullptr;  // TabSheet3
    AboutPage* About = nullptr;      // TabSheet4
    // Plot page, after the four so that their stored page index keeps its meaning.
    QWidget* TabSheet5 = nullptr;
    PlotPage* PlotPage1 = nullptr;
    // Plan page (TabSheet6), after the Plot page.
    PlanPage* PlanPage1 = nullptr;
    // The run catalogue's page, after the Plan page.
    RunsPage* Runs = nullptr;  // TabSheet7
    QTimer* Timer1 = nullptr;
    LinkStatusBar* StatusBar = nullptr;
    // The traffic monitor window, made when first opened.
    TrafficMonitor* Traffic = nullptr;
    // Gaps between ticks, recorded only when QUORINMET_TICK_TRACE names a file.
    std::unique_ptr<TickTrace> TickGaps;

    // The panels in display order, as the controller addresses them.
    std::array<TQuorinMetVarFrame*, kPanelCount> PanelTable{};

    // The window slots the controller and the commands call.
    void ChainPanels();
    // The settings values onto the Config page and the progress bar; nothing during the edit
    // hold-off.
    void ShowSettings();
    // The Config page, the page shown and the window position into the settings values.
    void TakeSettings();
    void SelectComboItem(ComboBox combo, int index);
    void MoveWindow(int top, int left);

    // The timer's handler: one controller cycle, whose end delivers the session's news.
    void Timer1Timer();
    // The session's news, passed on to the pages that show it.
    void takeNews(const SessionEvent& event);
    // Shows the traffic monitor window, made on first use, in front.
    void openTrafficMonitor();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void createLeftColumn();
    void createPages();
    void createStatusBar();
    // The left column keeps its width, the pages take the rest of the window, the status bar
    // its foot; at the designed size everything stands where it was designed.
    void placeForSize();
    void fillWindowSlots();

    Session& Core;
    int NewsSubscription = 0;
};
