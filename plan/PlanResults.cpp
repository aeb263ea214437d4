// The plan's rows as CSV and JSON, and its state file.
#include "plan/PlanResults.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "plan/JsonNumber.h"
#include "platform/CsvField.h"

namespace {

using OrderedJson = nlohmann::ordered_json;

// Each byte outside the plain set becomes one '_', so "lot 42/a" gives "lot_42_a" and a two-byte
// UTF-8 letter gives two underscores. Different texts can therefore end in the same name.
std::string safeName(const std::string& text) {
    std::string safe;
    for (const char c : text) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
        safe += plain ? c : '_';
    }
    // A name of dots alone would be the folder itself or its parent.
    if (safe.find_first_not_of('.') == std::string::npos)
        safe = "plan" + safe;
    // The cut comes last so that an added "plan" counts towards the 64. Only ASCII is left by now,
    // so it can't split a character. An empty text has come out as "plan".
    return safe.substr(0, 64);
}

// Invalid UTF-8 from a plan's texts is replaced, never thrown at.
std::string dumped(const OrderedJson& json) {
    // The indent of -1 keeps the whole object on one line, and the false leaves valid UTF-8 as it
    // is instead of escaping it.
    return json.dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
}

// Keyed by the variable's name, in the order of the settings; were a name to come twice, the later
// value would replace the earlier one.
OrderedJson sweptJson(const std::vector<PlanSetting>& settings) {
    OrderedJson object = OrderedJson::object();
    for (const PlanSetting& setting : settings)
        object[setting.Name] = {{"value", setting.Value}, {"unit", setting.Unit}};
    return object;
}

// The one shape of a row, shared by the summary, the events and the state file. rowOf reads these
// same keys, so a key renamed or dropped here must change there too, or parseState refuses the
// state file.
OrderedJson rowObject(const PlanRow& row) {
    OrderedJson figures = OrderedJson::object();
    // A figure without a value is written as null and keeps its unit, so that the row still shows
    // it was expected. JSON has no NaN or infinity: the library writes those as null too, and they
    // read back as no value.
    for (const RowFigure& figure : row.Figures)
        figures[figure.Key] = {
            {"value", figure.Value ? OrderedJson(*figure.Value) : OrderedJson(nullptr)},
            {"unit", figure.Unit}};
    return {{"action", row.Action},
            {"step", row.Step},
            {"pass", row.Pass},
            {"kind", row.Kind},
            {"swept", sweptJson(row.Swept)},
            {"outcome", row.Outcome},
            {"detail", row.Detail},
            {"figures", figures},
            {"verdict", row.Verdict},
            {"reason", row.Reason},
            {"files", row.Files},
            {"seconds", row.Seconds}};
}

// The reverse of rowObject. A missing key or a wrong type throws out of here, and parseState turns
// that into no state at all rather than a row half filled.
PlanRow rowOf(const OrderedJson& object) {
    PlanRow row;
    row.Action = object.at("action").get<size_t>();
    row.Step = object.at("step").get<std::string>();
    row.Pass = object.at("pass").get<int>();
    row.Kind = object.at("kind").get<std::string>();
    for (const auto& [name, setting] : object.at("swept").items())
        row.Swept.push_back(
            {name, setting.at("value").get<double>(), setting.at("unit").get<std::string>()});
    row.Outcome = object.at("outcome").get<std::string>();
    row.Detail = object.at("detail").get<std::string>();
    for (const auto& [key, figure] : object.at("figures").items()) {
        // Starts without a value, and a null leaves it so: get<double> on null would throw and
        // lose the whole state.
        RowFigure read{key, std::nullopt, figure.at("unit").get<std::string>()};
        if (!figure.at("value").is_null())
            read.Value = figure.at("value").get<double>();
        row.Figures.push_back(read);
    }
    row.Verdict = object.at("verdict").get<std::string>();
    row.Reason = object.at("reason").get<std::string>();
    row.Files = object.at("files").get<std::vector<std::string>>();
    row.Seconds = object.at("seconds").get<double>();
    return row;
}

}  // namespace

// Works in two passes, because the header needs the columns of all rows before the first row is
// written. Keys stand in the order they first appear: rows with figures a, b and then b, c give
// the columns a, b, c, and the first row's c stays empty.
std::string summaryCsv(const std::vector<PlanRow>& rows) {
    std::vector<std::string> keys;
    for (const PlanRow& row : rows)
        for (const RowFigure& figure : row.Figures)
            if (std::find(keys.begin(), keys.end(), figure.Key) == keys.end())
                keys.push_back(figure.Key);
    std::string text = "step,pass,kind,swept,outcome,verdict,reason,seconds,files";
    for (const std::string& key : keys)
        text += "," + key;
    text += "\n";
    for (const PlanRow& row : rows) {
        // Several settings share one cell, parted by spaces, as "a=1 b=2.5".
        std::string swept;
        for (const PlanSetting& setting : row.Swept)
            swept +=
                (swept.empty() ? "" : " ") + setting.Name + "=" + jsonNumberText(setting.Value);
        std::string files;
        for (const std::string& file : row.Files)
            files += (files.empty() ? "" : " ") + file;
        // The order must match the fixed header above. Kind, Outcome and Verdict go in without
        // csvField, so they must stay plain words free of commas and quotes.
        text += csvField(row.Step) + "," + std::to_string(row.Pass) + "," + row.Kind + "," +
                csvField(swept) + "," + row.Outcome + "," + row.Verdict + "," +
                csvField(row.Reason) + "," + jsonNumberText(row.Seconds) + "," + csvField(files);
        for (const std::string& key : keys) {
            // The comma is written before the figure is looked for, so a figure the row lacks
            // leaves an empty cell and the later columns stay in place.
            text += ",";
            for (const RowFigure& figure : row.Figures)
                if (figure.Key == key && figure.Value)
                    text += jsonNumberText(*figure.Value);
        }
        text += "\n";
    }
    return text;
}

// Leaves out the version, the next action and the end, so parseState does not accept this text as
// a state file.
std::string summaryJson(const PlanState& state) {
    OrderedJson rows = OrderedJson::array();
    for (const PlanRow& row : state.Rows)
        rows.push_back(rowObject(row));
    return dumped({{"plan", state.PlanName},
                   {"heater", state.Heater},
                   {"started", state.StartedUtc},
                   {"finished", state.Finished},
                   {"rows", rows}}) +
           "\n";
}

// One line with no newline at its end; a caller that wants lines adds its own.
std::string rowJson(const PlanRow& row) {
    return dumped(rowObject(row));
}

// Holds what summaryJson has plus what resuming needs. The version must stay the one parseState
// accepts.
std::string stateText(const PlanState& state) {
    OrderedJson rows = OrderedJson::array();
    for (const PlanRow& row : state.Rows)
        rows.push_back(rowObject(row));
    return dumped({{"version", 1},
                   {"plan", state.PlanName},
                   {"heater", state.Heater},
                   {"started", state.StartedUtc},
                   {"next_action", state.NextAction},
                   {"finished", state.Finished},
                   {"end", state.End},
                   {"rows", rows}}) +
           "\n";
}

// Gives either a complete state or none. The version is looked at first, so a file of another
// version is refused before its other fields are read.
std::optional<PlanState> parseState(const std::string& text) {
    try {
        const OrderedJson json = OrderedJson::parse(text);
        if (json.at("version").get<int>() != 1)
            return std::nullopt;
        PlanState state;
        state.PlanName = json.at("plan").get<std::string>();
        state.Heater = json.at("heater").get<std::string>();
        state.StartedUtc = json.at("started").get<std::string>();
        state.NextAction = json.at("next_action").get<size_t>();
        state.Finished = json.at("finished").get<bool>();
        // State files of earlier versions say nothing of the end.
        if (json.contains("end"))
            state.End = json.at("end").get<std::string>();
        for (const OrderedJson& row : json.at("rows"))
            state.Rows.push_back(rowOf(row));
        return state;
    } catch (const OrderedJson::exception&) {
        // Text that isn't JSON, a missing key and a wrong type all arrive here, those thrown in
        // rowOf included.
        return std::nullopt;
    }
}

// Each part is cut to 64 on its own, so a long plan name can't push the heater out. The closing
// '_' keeps the prefix "lot_H-1_" from matching a folder of heater H-10.
std::string planFolderPrefix(const std::string& planName, const std::string& heater) {
    return safeName(planName) + "_" + safeName(heater.empty() ? "heater" : heater) + "_";
}

// Dashes and colons are dropped before safeName, which would turn each colon into '_'. The start
// counts whole seconds in the form PlanState shows, so two starts within one second give the same
// name.
std::string planFolderName(const std::string& planName, const std::string& heater,
                           const std::string& startedUtc) {
    std::string stamp;
    for (const char c : startedUtc)
        if (c != '-' && c != ':')
            stamp += c;
    return planFolderPrefix(planName, heater) + safeName(stamp);
}
