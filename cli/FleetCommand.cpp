// The fleet's stations from the broker, drawn as a table or told as JSON lines.
#include "cli/FleetCommand.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cli/Cycle.h"
#include "cli/JsonText.h"
#include "cli/Output.h"
#include "fleet/FleetWatch.h"
#include "fleet/StationTable.h"
#include "platform/TickCount.h"

namespace {

constexpr std::chrono::milliseconds kRedrawInterval{250};
constexpr uint32_t kMsPerSecond = 1000;

std::string ageText(const StationRow& row, uint32_t nowMs) {
    return std::to_string((nowMs - row.LastMessageMs) / kMsPerSecond) + " s";
}

// What a station's row says apart from the time of its last message.
std::string rowFields(const StationRow& row) {
    return "\"station\": " + jsonString(row.Name) + ", \"state\": " + jsonString(row.State) +
           ", \"link\": " + jsonString(row.Link) + ", \"activity\": " + jsonString(row.Activity) +
           ", \"last_outcome\": " + jsonString(row.LastOutcome) +
           ", \"last_verdict\": " + jsonString(row.LastVerdict);
}

std::string rowJson(const StationRow& row, uint32_t nowMs) {
    return "{" + rowFields(row) + ", \"time\": " + jsonString(row.LastTime) +
           ", \"age_s\": " + std::to_string((nowMs - row.LastMessageMs) / kMsPerSecond) + "}";
}

// The table's lines: a header, then a row per station in columns as wide as their texts.
std::vector<std::string> tableLines(const StationTable& table, uint32_t nowMs) {
    using Cells = std::array<std::string, 7>;
    std::vector<Cells> rows = {
        {"STATION", "STATE", "LINK", "RUN OR PLAN", "LAST RUN", "VERDICT", "AGE"}};
    for (const auto& [name, row] : table.stations())
        rows.push_back({name, row.State.empty() ? "?" : row.State, row.Link, row.Activity,
                        row.LastOutcome, row.LastVerdict, ageText(row, nowMs)});
    Cells widths{};
    for (const Cells& cells : rows)
        for (size_t i = 0; i < cells.size(); ++i)
            widths[i].resize(std::max(widths[i].size(), cells[i].size()), ' ');
    std::vector<std::string> lines;
    for (const Cells& cells : rows) {
        std::string line;
        for (size_t i = 0; i < cells.size(); ++i)
            line += cells[i] + widths[i].substr(cells[i].size()) + "  ";
        lines.push_back(line.substr(0, line.find_last_not_of(' ') + 1));
    }
    if (table.skipped() > 0)
        lines.push_back(std::to_string(table.skipped()) + " message(s) skipped: not a station's");
    return lines;
}

}  // namespace

ExitCode watchFleet(const FleetSettings& settings, bool json) {
    const bool inPlace = !json && isatty(STDOUT_FILENO) == 1;
    std::mutex lock;
    StationTable table;
    std::vector<std::string> jsonLines;
    // Each station's row as last printed: a values message alone changes nothing shown.
    std::map<std::string, std::string> printed;
    FleetWatch watch(settings, [&](const std::string& topic, std::string_view payload) {
        const uint32_t now = platform::GetTickCount();
        const std::lock_guard<std::mutex> guard(lock);
        if (!table.take(topic, payload, now) || inPlace)
            return;
        const std::string path = topic.substr(topic.find('/') + 1);
        const StationRow& row = table.stations().at(path.substr(0, path.find('/')));
        std::string fields = rowFields(row);
        if (printed[row.Name] != fields) {
            printed[row.Name] = std::move(fields);
            jsonLines.push_back(rowJson(row, now));
        }
    });
    if (!watch.problem().empty())
        return reportFailure(watch.problem(), kExitNoBroker);
    size_t drawnLines = 0;
    while (!interrupted()) {
        std::this_thread::sleep_for(kRedrawInterval);
        const std::lock_guard<std::mutex> guard(lock);
        if (inPlace) {
            // Back to the table's first line, and everything below it cleared.
            if (drawnLines > 0)
                std::printf("\x1b[%zuA\x1b[J", drawnLines);
            const std::vector<std::string> lines = tableLines(table, platform::GetTickCount());
            for (const std::string& line : lines)
                printLine(line);
            drawnLines = lines.size();
        } else {
            for (const std::string& line : jsonLines)
                printLine(line);
            jsonLines.clear();
        }
        std::fflush(stdout);
    }
    return kExitDone;
}
