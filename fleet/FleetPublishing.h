// The station's news on the fleet's broker: a subscriber of the session that publishes its
// status, values, runs and plans (docs/fleet-topics.md), read-only and never in the cycle's way.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "control/SessionEvent.h"
#include "fleet/BrokerLink.h"
#include "fleet/FleetMessages.h"
#include "fleet/FleetSettings.h"

class Session;

// While it exists, the session's news goes to the broker under quorinmet/<station>/. The cycle
// only builds the payloads and queues them (BrokerLink); the values are gathered and published
// at most every kValuesIntervalMs, a run's progress in the status at most every
// kProgressIntervalMs. How the broker connection does is told on the session's stream as
// BrokerChanged after the end of the cycle that noticed it. Nothing is subscribed to: a station
// takes no commands from the broker.
class FleetPublishing {
public:
    static constexpr uint32_t kValuesIntervalMs = 200;  // at most 5 values messages a second
    static constexpr uint32_t kProgressIntervalMs = 1000;
    // A growing count of dropped messages is told again at most this often.
    static constexpr uint32_t kDropsToldIntervalMs = 1000;

    // Publishes as station (stationName's) with the settings; program is the version told.
    FleetPublishing(Session& session, const FleetSettings& settings, const std::string& station,
                    const std::string& program);
    // The station says it goes offline, then disconnects.
    ~FleetPublishing();
    FleetPublishing(const FleetPublishing&) = delete;
    FleetPublishing& operator=(const FleetPublishing&) = delete;

    const std::string& station() const { return Station; }
    BrokerStatus broker() const { return Link.status(); }
    // The connection itself, for tests and exits that wait for it.
    const BrokerLink& link() const { return Link; }

private:
    void take(const SessionEvent& event);
    void publishValues(uint32_t nowMs);
    void publishStatus(uint32_t nowMs);
    void tellBroker(uint32_t nowMs);

    Session& Followed;
    const std::string Station;
    const std::string Address;
    BrokerLink Link;
    int Subscription = 0;

    StationStatus Status;         // what the station does now
    uint64_t DeviceOpenedUs = 0;  // the opening of the port that Status.Device names
    StationStatus StatusSent;
    bool StatusEverSent = false;
    uint32_t StatusSentMs = 0;
    std::map<std::string, float> Values;  // changed since the last values message
    uint32_t ValuesSentMs = 0;
    bool ValuesEverSent = false;
    bool BrokerTold = false;
    uint64_t ToldSerial = 0;
    uint64_t ToldDropped = 0;
    uint32_t ToldMs = 0;
};

// The station's publisher (named by stationName from the settings and the serial port number),
// or none when the settings name no broker.
std::unique_ptr<FleetPublishing> publishToFleet(Session& session, const FleetSettings& settings,
                                                int32_t portNo, const std::string& program);
