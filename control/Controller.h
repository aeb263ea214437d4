// The controller: start-up, the 20 ms cycle, the link watchdog and its hold-offs.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "control/WindowSlots.h"
#include "link/comport.h"

constexpr int32_t kTickInterval = 20;    // ms, the timer period the hold-offs count by
constexpr int32_t kWatchdogLimit = 100;  // messages sent beyond the lines received
constexpr int32_t kLinkHoldOff = 2000;   // ms before the watchdog may act again
constexpr int32_t kEditHoldOff = 5000;   // ms a key holds the grid, the Config page or a panel
constexpr int kPanelCount = 10;
// A run whose instrument has sent no line for this long ends as silent, ms: well before the
// watchdog would restart the link (and rebuild the table under the run).
constexpr uint32_t kRunSilenceMs = 1000;
// A run's machines wait while the instrument has sent no line for this long, ms: the polling
// engine sends a message every cycle and a healthy instrument answers it within a few ms, so
// no set point is stepped into a silence that is only beginning.
constexpr uint32_t kRunQuietMs = 100;

constexpr uint32_t kBaudRate = 115200;
constexpr uint8_t kByteSize = 8;
constexpr uint32_t kNoParity = 0;
constexpr uint32_t kOneStopBit = 0;

class CQuorinMetController {
public:
    int32_t OpenPortNo = 0;
    int32_t LastPortNo = -1;
    int32_t LinkHoldOff = 0;
    int32_t GridHoldOff = 0;
    int32_t EditHoldOff = 0;
    int32_t ShownLowState = 0;
    int32_t ShownHighState = 0;
    int32_t ShownActPage = -1;
    int32_t PanelsInUse = 0;
    uint32_t DateTimeStamp = 0;
    // Watchdog restarts since the program started, with the DateTimeStamp of the last one: the
    // one count every view shows.
    int32_t WatchdogRestarts = 0;
    uint32_t LastRestart = 0;
    // The settings write of a restart was refused and reported: further refusals are not
    // reported again until a write succeeds.
    bool SettingsRefusalReported = false;
    // Monotonic microseconds when StartUp last opened the port: the traffic views' time zero.
    uint64_t PortOpenedUs = 0;
    // The tick count when the instrument last sent a line (or the port was last opened), and
    // RxCount as it stood then; ReplySeen once a line came since the opening.
    uint32_t LastReplyMs = 0;
    int32_t SeenRxCount = 0;
    bool ReplySeen = false;
    std::unique_ptr<comport> Port;
    WindowSlots Window;
};

// The program-wide controller.
extern CQuorinMetController Controller;

// Reopens the serial port, rebuilds the variable table (and loads the data set file when
// LoadDataSet is set), refills the grid and the panels and moves the window.
void StartUp();
// What the start-up shows: the grid refilled, the panels chained (and chosen again at the next
// cycle), the window moved and the selectors set. A window built after the start-up calls it to
// catch up.
void ShowStartUp();

// One 20 ms cycle; at its end the session (control/Session.h) delivers its news.
void Tick();

// The port is open and the instrument has sent a line within kRunSilenceMs.
bool linkAnswering();

// The variables the panels show for a display group: the indexes in the device record's list of
// its first kPanelCount members, in list order.
std::vector<int32_t> panelVariables(int32_t group);
