// The link's lines kept for a traffic view, and the one text form a line is shown in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "link/LinkLines.h"

// One line as a traffic view keeps it.
struct TrafficEntry {
    LineDirection Direction = LineDirection::Sent;
    uint64_t MonotonicUs = 0;
    int64_t WallClockUs = 0;  // the system clock when the line was taken, for the wall-clock view
    std::string Text;         // the line's bytes as they went over the wire, without the CR
    bool Cut = false;
    bool NonText = false;
};

// True when the bytes hold anything but printable ASCII.
bool hasNonText(std::string_view bytes);

// The bytes as printable text: "\xHH" for a byte outside printable ASCII, "\\" for a backslash.
std::string escapedText(std::string_view bytes);

// The line's text form: milliseconds since linkOpenedUs with three decimals, ">" for sent or
// "<" for received, the escaped text, and " [cut]" after a line cut at the receive buffer's end.
// With wallClock the local time of day (HH:MM:SS.mmm) comes first.
std::string formatTrafficLine(const TrafficEntry& entry, uint64_t linkOpenedUs, bool wallClock);

// True when the text names the variable: the name, neither preceded nor followed by a letter,
// a digit or an underscore. An empty name names every line.
bool namesVariable(std::string_view text, std::string_view name);

// The last kCapacity lines of the traffic, oldest first, with counts of the unusual lines seen.
// It costs the link nothing while it does not watch.
class TrafficLog {
public:
    static constexpr size_t kCapacity = 10000;

    TrafficLog() = default;
    ~TrafficLog();
    TrafficLog(const TrafficLog&) = delete;
    TrafficLog& operator=(const TrafficLog&) = delete;

    // Starts and stops taking the link's lines.
    void watch();
    void stopWatching();
    bool watching() const { return Subscription != 0; }

    // Keeps the line (dropping the oldest beyond kCapacity) and counts it.
    void add(const LinkLine& line);
    // Forgets every line and zeroes the counts.
    void clear();

    size_t size() const { return Entries.size(); }
    // Line index, 0 being the oldest kept.
    const TrafficEntry& at(size_t index) const;
    // Lines added since the last clear, kept or not: a view compares it with what it has shown.
    uint64_t added() const { return Added; }
    // Lines since the last clear that were cut, and that held bytes that are not text.
    uint64_t cutLines() const { return CutLines; }
    uint64_t nonTextLines() const { return NonTextLines; }

private:
    std::vector<TrafficEntry> Entries;
    size_t Oldest = 0;  // index in Entries of the oldest line once the ring is full
    uint64_t Added = 0;
    uint64_t CutLines = 0;
    uint64_t NonTextLines = 0;
    int Subscription = 0;
};
