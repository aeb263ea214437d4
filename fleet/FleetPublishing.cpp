// The session's news turned into the fleet's messages and queued for the broker.
#include "fleet/FleetPublishing.h"

#include <unistd.h>

#include <filesystem>

#include "control/Session.h"
#include "link/PortPath.h"
#include "platform/TickCount.h"

namespace {

// Unique on the broker even for two programs that were given the same station name.
std::string clientIdFor(const std::string& station) {
    return "quorinmet-" + station + "-" + std::to_string(getpid());
}

// Serves both the offline payload handed to Link and the initial Status, so the two agree on the
// station and program and differ from a busy station only in the fields left at their defaults.
StationStatus idleStation(const std::string& station, const std::string& program) {
    StationStatus status;
    status.Station = station;
    status.Program = program;
    return status;
}

// The device node behind the port's name (ports/COM3 -> /dev/ttyUSB0), or the name itself when
// it leads nowhere.
std::string deviceOf(int32_t portNo) {
    const std::string path = portDevicePath(portNo);
    std::error_code error;
    // canonical follows the links down to the real node. The overload with an error code reports a
    // missing path through error instead of throwing.
    const std::filesystem::path node = std::filesystem::canonical(path, error);
    return error ? path : node.string();
}

}  // namespace

// Members are built in the order they are declared, so Address and Link are ready before the body
// subscribes. Link gets its offline payload here, with false where publishStatus passes true and
// with no time, because nobody can know yet when it will be needed.
FleetPublishing::FleetPublishing(Session& session, const FleetSettings& settings,
                                 const std::string& station, const std::string& program)
    : Followed(session),
      Station(station),
      Address(brokerAddress(settings)),
      Link(settings, clientIdFor(station),
           {fleetTopic(station, "status"), statusPayload(idleStation(station, program), false, {}),
            kQosAcknowledged, true}),
      Status(idleStation(station, program)) {
    // The callback holds this, which is why the class cannot be copied and why the destructor has
    // to unsubscribe.
    Subscription = Followed.subscribe([this](const SessionEvent& event) { take(event); });
    // Goes out whatever the status holds, since StatusEverSent is still false; the fleet sees the
    // station before the first event.
    publishStatus(platform::GetTickCount());
}

FleetPublishing::~FleetPublishing() {
    // Runs before the members are destroyed, so no event can reach take while Link is going away.
    Followed.unsubscribe(Subscription);
}

// Each event updates Status or Values and then falls through to publishStatus, which decides
// whether anything is worth sending. Values and the broker's state wait for CycleEnded, so one
// cycle's changes travel together.
void FleetPublishing::take(const SessionEvent& event) {
    const uint32_t now = platform::GetTickCount();
    if (const auto* values = std::get_if<ValuesChanged>(&event)) {
        // A name that changes several times before the next message keeps its latest value only.
        for (const ChangedValue& value : values->Values)
            Values[value.Name] = value.Value;
    } else if (const auto* link = std::get_if<LinkChanged>(&event)) {
        Status.Link = link->State;
        // A new opening may be of another device behind the same number (the port picker).
        if (link->Open && link->OpenedUs != DeviceOpenedUs) {
            // Remembering the opening keeps deviceOf's file system lookup to once per opening. A
            // closed port keeps the last device's name.
            DeviceOpenedUs = link->OpenedUs;
            Status.Device = deviceOf(link->PortNo);
        }
        Status.PortNo = link->PortNo;
    } else if (const auto* started = std::get_if<RunStarted>(&event)) {
        Status.Run = started->Run;
        Status.RunStarted = fleetTimeNow();
        Status.Samples = 0;
        Link.send({fleetTopic(Station, "runs"), runStartedPayload(started->Run, Status.RunStarted),
                   kQosAcknowledged, false});
    } else if (const auto* sample = std::get_if<SampleRecorded>(&event)) {
        // Row counts from zero, so row 0 makes one sample.
        Status.Samples = sample->Row + 1;
    } else if (const auto* ended = std::get_if<RunEnded>(&event)) {
        // The payload needs Status.RunStarted, so it must be built before the lines below clear
        // it.
        Link.send({fleetTopic(Station, "runs"),
                   runEndedPayload(ended->Outcome, Status.RunStarted, fleetTimeNow()),
                   kQosAcknowledged, false});
        Status.Run.reset();
        Status.RunStarted.clear();
        Status.Samples = 0;
    } else if (const auto* plan = std::get_if<PlanChanged>(&event)) {
        Link.send({fleetTopic(Station, "plans"), planPayload(*plan, fleetTimeNow()),
                   kQosAcknowledged, false});
        if (plan->Change == PlanChange::Ended) {
            Status.Plan.clear();
            Status.Step.clear();
            Status.Index = Status.Total = 0;
            Status.Paused = false;
            Status.LeftMs = 0;
        } else {
            Status.Plan = plan->Plan;
            Status.Total = plan->Total;
            Status.LeftMs = plan->LeftMs;
            // Index and Step move only when a step starts; the plan's other news leaves them at
            // the step last started.
            if (plan->Change == PlanChange::StepStarted) {
                Status.Index = plan->Index;
                Status.Step = plan->Step;
            }
            if (plan->Change == PlanChange::Paused || plan->Change == PlanChange::Resumed)
                Status.Paused = plan->Change == PlanChange::Paused;
        }
    } else if (std::holds_alternative<CycleEnded>(event)) {
        publishValues(now);
        tellBroker(now);
    }
    publishStatus(now);
}

void FleetPublishing::publishValues(uint32_t nowMs) {
    // Unsigned subtraction stays right when the tick count wraps: sent at 4294967200 and now 104
    // gives 200, so the message goes. Values held back here stay in the map for a later cycle.
    if (Values.empty() || (ValuesEverSent && nowMs - ValuesSentMs < kValuesIntervalMs))
        return;
    Link.send(
        {fleetTopic(Station, "values"), valuesPayload(Values, fleetTimeNow()), kQosOnce, false});
    Values.clear();
    ValuesSentMs = nowMs;
    ValuesEverSent = true;
}

void FleetPublishing::publishStatus(uint32_t nowMs) {
    // Compares against the last status sent, not the last event, so a change that is undone before
    // it was published sends nothing.
    if (StatusEverSent && Status == StatusSent)
        return;
    // Only a run's count of samples moves every cycle: it waits for the interval.
    StationStatus withoutProgress = Status;
    // With the two progress fields levelled, any remaining difference is real news and goes at
    // once. If Samples alone went from 40 to 41, the copies are equal and the message waits for
    // kProgressIntervalMs; if Link changed too, it goes now and carries the 41.
    withoutProgress.Samples = StatusSent.Samples;
    withoutProgress.LeftMs = StatusSent.LeftMs;
    if (StatusEverSent && withoutProgress == StatusSent &&
        nowMs - StatusSentMs < kProgressIntervalMs)
        return;
    Link.setStatus({fleetTopic(Station, "status"), statusPayload(Status, true, fleetTimeNow()),
                    kQosOnce, true});
    StatusSent = Status;
    StatusSentMs = nowMs;
    StatusEverSent = true;
}

void FleetPublishing::tellBroker(uint32_t nowMs) {
    // A new serial is told without delay. With the same serial only the count of drops can be
    // news, and that is held to kDropsToldIntervalMs.
    if (BrokerTold && Link.serial() == ToldSerial) {
        const uint64_t dropped = Link.status().Dropped;
        if (dropped == ToldDropped || nowMs - ToldMs < kDropsToldIntervalMs)
            return;
    }
    // One snapshot feeds both the remembered values and the event, so what counts as told is
    // exactly what was told.
    const BrokerStatus status = Link.status();
    BrokerTold = true;
    ToldSerial = status.Serial;
    ToldDropped = status.Dropped;
    ToldMs = nowMs;
    // Comes after the Told fields are set, so they are already current for whatever the event sets
    // off. In take, BrokerChanged matches no branch and so leads to no further telling.
    Followed.tell(BrokerChanged{status.State, Address, status.Reason, status.Dropped});
}

std::unique_ptr<FleetPublishing> publishToFleet(Session& session, const FleetSettings& settings,
                                                int32_t portNo, const std::string& program) {
    if (settings.Host.empty())
        return {};
    return std::make_unique<FleetPublishing>(session, settings,
                                             stationName(settings.Station, portNo), program);
}
