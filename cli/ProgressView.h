// The progress of a run on stderr: a bar redrawn in place on a terminal, plain lines otherwise.
#pragma once

#include <cstdint>
#include <string>

class ProgressView {
public:
    // terminal: redraw one line in place; otherwise print a line whenever something changed.
    explicit ProgressView(bool terminal);

    // The run's percent done (negative: unknown), the time since it started and what it does.
    void show(double percent, uint32_t elapsedMs, const std::string& doing);
    // Ends the bar's line.
    void finish();

    // "1:05": minutes and seconds.
    static std::string minutesText(uint32_t ms);
    // The time left at this pace, or empty when no estimate can be made yet.
    static std::string estimateText(double percent, uint32_t elapsedMs);

private:
    bool Terminal;
    uint32_t LastDrawMs = 0;
    bool Drawn = false;
    std::string LastPlain;
};
