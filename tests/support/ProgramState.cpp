// Puts every program-wide record back to its state at program start.
#include "tests/support/ProgramState.h"

#include "control/Commands.h"
#include "control/Controller.h"
#include "control/RunOutcome.h"
#include "control/SafeStop.h"
#include "link/LinkLines.h"
#include "link/PortPath.h"
#include "link/PortUse.h"
#include "model/VariableTable.h"
#include "platform/LocalClock.h"
#include "platform/Profile.h"
#include "platform/TickCount.h"
#include "process/HighLevelProcess.h"
#include "process/LowLevelProcess.h"
#include "process/ProcessNotice.h"
#include "process/RunEvents.h"
#include "records/QuorinMetDevice.h"
#include "records/Settings.h"
#include "store/SettingsFile.h"

void resetProgramState() {
    // The controller first: it owns the port, and its window slots may point into a window.
    Controller = CQuorinMetController{};
    Commands = CQuorinMetCommands{};
    QuorinMetDevice = CQuorinMetDevice{};
    Variables = CQuorinMetVariables{};
    Settings = CQuorinMetSettings{};
    // Unbound from any settings file, its lock dropped (the lock makes the owner unassignable).
    QuorinMetVars.IniFile.reset();
    QuorinMetVars.Section.clear();
    QuorinMetVars.Lock.release();
    QuorinMetVars.Writable = true;
    LowLevelScratch = CLowLevelScratch{};
    HighLevelScratch = CHighLevelScratch{};
    ProcessNotice = CProcessNotice{};
    LinkLines = platform::Observers<LinkLine>{};
    LineClock = &platform::monotonicMicroseconds;
    PortDeviceOverride.clear();
    ConsoleDevices = &activeConsoleDevices;
    RunEvents = platform::Observers<RunEvent>{};
    RunOutcomes = platform::Observers<RunOutcome>{};
    SafeStop = CSafeStop{};
    platform::TickSource = &platform::monotonicTickCount;
    platform::LocalNow = &platform::systemLocalNow;
    platform::ProfileName.clear();
}
