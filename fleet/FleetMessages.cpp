// The fleet's topics and JSON payloads.
#include "fleet/FleetMessages.h"

#include <array>
#include <charconv>
#include <cmath>
#include <ctime>
#include <nlohmann/json.hpp>

#include "catalogue/CatalogueRun.h"
#include "control/PlanRunner.h"
#include "control/RunOutcome.h"

namespace {

using Json = nlohmann::json;

// The common start of the payloads; each function adds its own keys to the object returned.
Json header(const std::string& time) {
    return Json{{"version", kFleetPayloadVersion}, {"time", time}};
}

// Every text may hold bytes that are not UTF-8 (Windows-1252 names, paths): replaced, never
// thrown at.
std::string dumped(const Json& json) {
    // An indent of -1 gives a single line without spaces, and false leaves valid UTF-8 as it is
    // instead of escaping it.
    return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// The double whose shortest text is the float's (0.3f as 0.3, not 0.30000001192092896): the
// instrument's values are floats, and a reader should see the digits the instrument sent.
double asWritten(float value) {
    // NaN and infinities have no digits to carry over and pass through unchanged.
    if (!std::isfinite(value))
        return value;
    std::array<char, 32> text{};
    // Without a precision, to_chars writes the fewest digits that read back as the same float, and
    // 32 characters hold any of them. So 0.1f becomes "0.1" and is then read as the double 0.1,
    // not 0.10000000149011612.
    const auto written = std::to_chars(text.data(), text.data() + text.size(), value);
    double widened = value;
    std::from_chars(text.data(), written.ptr, widened);
    return widened;
}

}  // namespace

std::string fleetTopic(const std::string& station, const std::string& leaf) {
    return "quorinmet/" + station + "/" + leaf;
}

std::string statusPayload(const StationStatus& status, bool online, const std::string& time) {
    Json json = header(time);
    json["station"] = status.Station;
    json["state"] = online ? "online" : "offline";
    // An offline payload ends here, with version, time, station and state: nothing is claimed
    // about a run or plan.
    if (!online)
        return dumped(json);
    json["program"] = status.Program;
    json["port"] = status.PortNo;
    json["device"] = status.Device;
    json["link"] = linkStateName(status.Link);
    // Set to null first, so the key is there without a run too and a reader can tell "no run" from
    // a missing field. The plan below is treated the same way.
    json["run"] = nullptr;
    if (status.Run)
        json["run"] = {{"kind", runCommandName(*status.Run)},
                       {"started", status.RunStarted},
                       {"samples", status.Samples}};
    json["plan"] = nullptr;
    if (!status.Plan.empty())
        json["plan"] = {{"name", status.Plan},     {"step", status.Step},
                        {"index", status.Index},   {"total", status.Total},
                        {"paused", status.Paused}, {"left_ms", status.LeftMs}};
    return dumped(json);
}

std::string valuesPayload(const std::map<std::string, float>& values, const std::string& time) {
    Json json = header(time);
    // A default Json is null; starting from an object makes an empty map come out as {}.
    Json named = Json::object();
    for (const auto& [name, value] : values)
        named[name] = asWritten(value);  // a NaN or an infinity is written as null
    json["values"] = std::move(named);
    return dumped(json);
}

std::string runStartedPayload(RunKind run, const std::string& time) {
    Json json = header(time);
    json["event"] = "started";
    json["kind"] = runCommandName(run);
    return dumped(json);
}

std::string runEndedPayload(const RunOutcome& outcome, const std::string& started,
                            const std::string& time) {
    Json json = header(time);
    json["event"] = "ended";
    json["kind"] = runCommandName(outcome.Run);
    json["started"] = started;
    json["outcome"] = runEndName(outcome.End);
    json["detail"] = outcome.Detail;
    json["samples"] = outcome.Samples;
    json["files"] = outcome.Files;
    // Figures without a value are left out rather than written as null; with none at all the key
    // still holds an empty object.
    Json figures = Json::object();
    for (const Figure& figure : outcome.Figures.Items)
        if (figure.Value)
            figures[figure.Key] = {{"value", *figure.Value}, {"unit", figure.Unit}};
    json["figures"] = std::move(figures);
    // Present only when there was a problem, unlike the keys above.
    if (!outcome.FileProblem.empty())
        json["file_problem"] = outcome.FileProblem;
    return dumped(json);
}

// The keys set first are in every plan event; the two blocks below add to them or replace them,
// and as each tests for a different change, at most one applies.
std::string planPayload(const PlanChanged& plan, const std::string& time) {
    Json json = header(time);
    json["event"] = planChangeName(plan.Change);
    json["plan"] = plan.Plan;
    json["heater"] = plan.Heater;
    json["index"] = plan.Index;
    json["total"] = plan.Total;
    json["step"] = plan.Step;
    json["kind"] = plan.Kind;
    if (plan.Change == PlanChange::StepEnded) {
        // The event's own action fields already name the next action; the row is the one done.
        json["index"] = plan.Row.Action;
        json["step"] = plan.Row.Step;
        json["kind"] = plan.Row.Kind;
        // These belong to a finished action and so appear in this event only. With Index 3 and
        // Row.Action 2 the payload says index 2, while total and heater still come from the event.
        json["outcome"] = plan.Row.Outcome;
        json["verdict"] = plan.Row.Verdict;
        json["reason"] = plan.Row.Reason;
        json["files"] = plan.Row.Files;
    }
    if (plan.Change == PlanChange::Ended) {
        json["end"] = planEndName(plan.End);
        // Here the reason is that of the whole plan; in a finished action's event the same key
        // holds the row's.
        json["reason"] = plan.Reason;
    }
    return dumped(json);
}

std::string fleetTimeNow() {
    // time counts whole seconds, so two messages within one second carry the same time.
    return isoUtc(static_cast<int64_t>(std::time(nullptr)));
}
