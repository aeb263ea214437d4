// The watcher's rows of stations, from their messages read defensively.
#include "fleet/StationTable.h"

#include <nlohmann/json.hpp>

#include "fleet/FleetMessages.h"

namespace {

using Json = nlohmann::json;

constexpr std::string_view kRoot = "quorinmet/";

// A field's text, or empty when it is missing or no text.
std::string textOf(const Json& json, const char* key) {
    // The type is tested before get, because get throws on a value of another type.
    const auto found = json.find(key);
    return found != json.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// A field's whole number, or fallback when it is missing or no such number.
int64_t numberOf(const Json& json, const char* key, int64_t fallback = 0) {
    // Takes integers only: 5 is read, while 5.0 and "5" give the fallback.
    const auto found = json.find(key);
    return found != json.end() && found->is_number_integer() ? found->get<int64_t>() : fallback;
}

// A plan is looked at before a run, so a station that reports both shows its plan. With neither,
// the text is empty and the row reads as idle.
std::string activityOf(const Json& status) {
    const auto plan = status.find("plan");
    if (plan != status.end() && plan->is_object()) {
        // The index counts from zero in the message and from one in the text: index 2 of total 7
        // shows as "3/7".
        std::string text = "plan " + textOf(*plan, "name") + " " +
                           std::to_string(numberOf(*plan, "index") + 1) + "/" +
                           std::to_string(numberOf(*plan, "total"));
        const std::string step = textOf(*plan, "step");
        if (!step.empty())
            text += " (" + step + ")";
        if (plan->value("paused", false) == true)
            text += ", paused";
        return text;
    }
    const auto run = status.find("run");
    if (run != status.end() && run->is_object())
        return textOf(*run, "kind") + ", " + std::to_string(numberOf(*run, "samples")) + " samples";
    return {};
}

void takeRun(const Json& run, StationRow& row) {
    // A run's start changes nothing, so the previous run's outcome stays visible until the next
    // one ends.
    if (textOf(run, "event") == "ended")
        row.LastOutcome = textOf(run, "kind") + " " + textOf(run, "outcome");
}

void takePlan(const Json& plan, StationRow& row) {
    const std::string event = textOf(plan, "event");
    // A step that ended without a verdict leaves the earlier one standing. The plan's own end then
    // replaces the last step's verdict.
    if (event == "step ended" && !textOf(plan, "verdict").empty())
        row.LastVerdict = textOf(plan, "step") + " " + textOf(plan, "verdict");
    else if (event == "ended")
        row.LastVerdict = "plan " + textOf(plan, "end");
}

}  // namespace

bool StationTable::take(const std::string& topic, std::string_view payload, uint32_t nowMs) {
    // The comparison is clamped to the topic's length, so a topic shorter than the root is simply
    // unequal.
    const bool underRoot = topic.compare(0, kRoot.size(), kRoot) == 0;
    // Finds the end of the station's level: the root takes 10 characters, so in
    // "quorinmet/lab-pc-3/status" the slash is at 18 and the name is the 8 characters between.
    const size_t slash = underRoot ? topic.find('/', kRoot.size()) : std::string::npos;
    // A slash directly after the root would mean an empty station name. The size is checked here,
    // ahead of the parsing it is meant to spare.
    if (slash == std::string::npos || slash == kRoot.size() || payload.size() > kLargestPayload) {
        ++Skipped;
        return false;
    }
    const std::string station = topic.substr(kRoot.size(), slash - kRoot.size());
    // Holds everything after the station, so a deeper topic such as "status/x" matches none of the
    // four names and is skipped.
    const std::string leaf = topic.substr(slash + 1);
    // The false turns exceptions off; broken JSON comes back as a discarded value, tested next.
    const Json json = Json::parse(payload.begin(), payload.end(), nullptr, false);
    if (json.is_discarded() || !json.is_object() ||
        numberOf(json, "version", -1) != kFleetPayloadVersion ||
        (leaf != "status" && leaf != "values" && leaf != "runs" && leaf != "plans")) {
        ++Skipped;
        return false;
    }
    // Creates the row on a station's first message, so it must stay behind the checks or skipped
    // messages would add stations.
    StationRow& row = Stations[station];
    row.Name = station;
    row.LastMessageMs = nowMs;
    row.LastTime = textOf(json, "time");
    if (leaf == "status") {
        row.State = textOf(json, "state");
        row.Link = textOf(json, "link");
        // A station that is not online shows no activity, even if its last status still names a
        // plan or run. Values messages reach none of these branches and refresh only the times.
        row.Activity = row.State == "online" ? activityOf(json) : std::string();
    } else if (leaf == "runs") {
        takeRun(json, row);
    } else if (leaf == "plans") {
        takePlan(json, row);
    }
    return true;
}
