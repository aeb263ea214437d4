// The topics and JSON payloads a station publishes (docs/fleet-topics.md), built from the
// session's news; pure functions, so every payload is tested without a broker.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "control/SessionEvent.h"

// The payloads' format; a reader skips any other.
constexpr int kFleetPayloadVersion = 1;

// MQTT quality of service 1: the broker acknowledges each message, so none is lost on the way.
constexpr int kQosAcknowledged = 1;
// MQTT quality of service 0: sent once, never again. For what is superseded anyway: the values,
// and the retained status, which is told afresh on every connection; an acknowledged status
// left unacknowledged when a connection broke would be sent again on the next one, after the
// fresh status, and stay retained although stale.
constexpr int kQosOnce = 0;

// "quorinmet/<station>/<leaf>".
std::string fleetTopic(const std::string& station, const std::string& leaf);

// What the station is doing, as its status message tells it.
struct StationStatus {
    std::string Station;
    std::string Program;  // the program's version
    int32_t PortNo = 0;   // the serial port number
    std::string Device;   // the device that port opens (--port and --device included)
    LinkState Link = LinkState::Closed;
    std::optional<RunKind> Run;  // the run going on
    std::string RunStarted;      // UTC, ISO 8601
    int32_t Samples = 0;         // recorded by the run so far
    std::string Plan;            // the test plan going on, empty when none
    std::string Step;            // its step
    size_t Index = 0;            // the action going on, 0-based
    size_t Total = 0;            // the plan's actions
    bool Paused = false;
    uint32_t LeftMs = 0;  // the plan's estimated time left

    bool operator==(const StationStatus&) const = default;
};

// The retained status; online false gives the last will's payload.
std::string statusPayload(const StationStatus& status, bool online, const std::string& time);
// The values changed since the last values message, by name.
std::string valuesPayload(const std::map<std::string, float>& values, const std::string& time);
std::string runStartedPayload(RunKind run, const std::string& time);
std::string runEndedPayload(const RunOutcome& outcome, const std::string& started,
                            const std::string& time);
std::string planPayload(const PlanChanged& plan, const std::string& time);

// The UTC time now, ISO 8601 with seconds.
std::string fleetTimeNow();
