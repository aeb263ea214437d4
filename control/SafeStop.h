// One safe stop for every way a run or the program ends: the run ends keeping its samples, both
// machines go to STOP, which takes ISet down (the ISetMin floor of the derived quantities lifts
// it back to ISetMin), and the stop is followed until the writes have left the port and the
// instrument has answered them.
#pragma once

#include <cstdint>
#include <string>

#include "process/RunEvents.h"

// How long a stop is followed before it is told as not confirmed, ms.
constexpr uint32_t kSafeStopLimitMs = 1000;

class CSafeStop {
public:
    // Starts a safe stop. A run that is going ends as `end` with `detail`; a C-V or transient
    // run first gets its result file of the samples so far when writeResultFile is set (else
    // its journal keeps them).
    void begin(RunEnd end, const std::string& detail, bool writeResultFile);
    // Called by every tick after the polling engine: follows the stop until it is confirmed or
    // the limit has passed; a stop not confirmed is told (Failure and the processes' notice).
    void follow(uint32_t nowMs);
    // Ends the following at once; a stop not confirmed by then is told as follow() tells it.
    void giveUp();

    // True while a stop is followed.
    bool Following = false;
    // The last stop was confirmed by the instrument.
    bool Confirmed = false;
    // Why the last stop is not confirmed, in words ("heater may still be at 35.0 mA: the
    // instrument did not answer"); empty while following and after a confirmed stop.
    std::string Failure;

private:
    uint32_t StartedMs = 0;
    int32_t RxAtStart = 0;
    int32_t SetPointUploads = 0;      // ISet's write count last seen
    int32_t DownloadsAfterWrite = 0;  // ISet's answer count when its last write went out
    bool SetPointWritten = false;     // ISet was written since the stop began
    std::string HeldAt;               // ISet when the stop began, with its unit
    // A run was going or ISet stood above ISetMin when the stop began: a stop not confirmed is
    // worth telling.
    bool AtRisk = false;
};

// The program-wide safe stop.
extern CSafeStop SafeStop;

// After an error a front end caught: a run going ends (keeping its samples in its result file)
// and the heater is taken down, for the run does not go on behind what the error left half done.
// Without a run nothing happens.
void endRunAfterError(const std::string& detail);

// For a program about to exit: a safe stop begun as for `end` (no run going: only the set
// point taken down), then the controller ticked every 20 ms until it is confirmed or
// kSafeStopLimitMs have passed. Empty when confirmed, else the Failure.
std::string stopSafelyBeforeExit(RunEnd end, const std::string& detail, bool writeResultFile);
