// The fleet as a watcher sees it: one row per station, kept from the messages under
// quorinmet/+/#; anything that is not a station's message of this format is skipped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

struct StationRow {
    std::string Name;
    std::string State;           // "online", "offline"; empty until its status came
    std::string Link;            // "answering", "silent", ...
    std::string Activity;        // "cv, 120 samples", "plan burn-in 3/7 (2.3)"; empty when idle
    std::string LastOutcome;     // the last run's end ("cv completed")
    std::string LastVerdict;     // the last plan step's verdict or the plan's end
    std::string LastTime;        // the time its last message gives (UTC, ISO 8601)
    uint32_t LastMessageMs = 0;  // the watcher's tick count when its last message came
};

class StationTable {
public:
    // Larger payloads are skipped unread: no station sends one.
    static constexpr size_t kLargestPayload = 64 * 1024;

    // Takes one message; false, and counted as skipped, when its topic, size, JSON or version is
    // not a station's.
    bool take(const std::string& topic, std::string_view payload, uint32_t nowMs);

    const std::map<std::string, StationRow>& stations() const { return Stations; }
    uint64_t skipped() const { return Skipped; }

private:
    std::map<std::string, StationRow> Stations;
    uint64_t Skipped = 0;
};
