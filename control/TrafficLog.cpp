// The traffic ring, its counts and the text form of a line.
#include "control/TrafficLog.h"

#include <sys/time.h>
#include <time.h>

#include "platform/CNumeric.h"

namespace {

// Takes lines from LinkLines while watching, stamps each with the system clock and keeps it in a
// vector that grows to kCapacity and then serves as a ring. From then on Oldest marks both the
// slot to overwrite next and the line at() gives for index 0. The counts run on past the ring's
// size until clear(). The free functions work apart from the log: they turn an entry into
// printable text and search a line for a variable's name.
constexpr char kFirstPrintable = ' ';
constexpr char kLastPrintable = '~';
constexpr int64_t kUsPerMs = 1000;
constexpr int64_t kUsPerSecond = 1000000;
constexpr size_t kStampSize = 48;

bool isPrintable(char c) {
    return c >= kFirstPrintable && c <= kLastPrintable;
}

bool isNameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

int64_t wallClockUs() {
    timeval now{};
    gettimeofday(&now, nullptr);
    return static_cast<int64_t>(now.tv_sec) * kUsPerSecond + now.tv_usec;
}

std::string timeOfDay(int64_t wallUs) {
    const time_t seconds = static_cast<time_t>(wallUs / kUsPerSecond);
    tm local{};
    localtime_r(&seconds, &local);
    char text[kStampSize];
    // The remainder is cut, not rounded, so 1,999,999 us shows as second 1 and .999, never 1000.
    platform::formatC(text, sizeof text, "%02d:%02d:%02d.%03d ", local.tm_hour, local.tm_min,
                      local.tm_sec, static_cast<int>(wallUs % kUsPerSecond / kUsPerMs));
    return text;
}

}  // namespace

bool hasNonText(std::string_view bytes) {
    for (const char c : bytes)
        if (!isPrintable(c))
            return true;
    return false;
}

std::string escapedText(std::string_view bytes) {
    static constexpr char kHexDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size());
    for (const char c : bytes) {
        if (c == '\\') {
            // Doubled so that a backslash sent on the wire cannot be read as the start of an
            // escape.
            text += "\\\\";
        } else if (isPrintable(c)) {
            text += c;
        } else {
            // A plain char may be signed, and a negative value would index outside the digits; as
            // unsigned, 0xB0 gives B and 0.
            const auto byte = static_cast<unsigned char>(c);
            text += "\\x";
            text += kHexDigits[byte >> 4];
            text += kHexDigits[byte & 0xF];
        }
    }
    return text;
}

std::string formatTrafficLine(const TrafficEntry& entry, uint64_t linkOpenedUs, bool wallClock) {
    // Signed, so a line stamped before the opening shows a small negative time instead of a huge
    // one.
    const int64_t sinceOpenUs =
        static_cast<int64_t>(entry.MonotonicUs) - static_cast<int64_t>(linkOpenedUs);
    char stamp[kStampSize];
    platform::formatC(stamp, sizeof stamp, "%10.3f %c ",
                      static_cast<double>(sinceOpenUs) / static_cast<double>(kUsPerMs),
                      entry.Direction == LineDirection::Sent ? '>' : '<');
    std::string line = wallClock ? timeOfDay(entry.WallClockUs) : std::string();
    line += stamp;
    line += escapedText(entry.Text);
    if (entry.Cut)
        line += " [cut]";
    return line;
}

bool namesVariable(std::string_view text, std::string_view name) {
    if (name.empty())
        return true;
    // A rejected hit moves the search on by one character: for T1 in "T10=T1" the hit at 0 fails
    // on the following 0, and the one at 4 matches.
    for (size_t at = text.find(name); at != std::string_view::npos; at = text.find(name, at + 1)) {
        const size_t end = at + name.size();
        if ((at == 0 || !isNameCharacter(text[at - 1])) &&
            (end == text.size() || !isNameCharacter(text[end])))
            return true;
    }
    return false;
}

TrafficLog::~TrafficLog() {
    // The observer captures this object, so it must be removed before the object goes.
    stopWatching();
}

void TrafficLog::watch() {
    if (Subscription == 0)
        Subscription = LinkLines.Add([this](const LinkLine& line) { add(line); });
}

void TrafficLog::stopWatching() {
    if (Subscription != 0)
        LinkLines.Remove(Subscription);
    Subscription = 0;
}

void TrafficLog::add(const LinkLine& line) {
    TrafficEntry entry{line.Direction,         line.MonotonicUs, wallClockUs(),
                       std::string(line.Text), line.Cut,         hasNonText(line.Text)};
    ++Added;
    CutLines += entry.Cut ? 1 : 0;
    NonTextLines += entry.NonText ? 1 : 0;
    if (Entries.size() < kCapacity) {
        Entries.push_back(std::move(entry));
        return;
    }
    // With the ring full and Oldest at 0, the next line replaces slot 0 and slot 1 becomes the
    // oldest.
    Entries[Oldest] = std::move(entry);
    Oldest = (Oldest + 1) % kCapacity;
}

void TrafficLog::clear() {
    Entries.clear();
    // Refilling appends from slot 0, so a leftover Oldest would make at() start midway.
    Oldest = 0;
    Added = 0;
    CutLines = 0;
    NonTextLines = 0;
}

const TrafficEntry& TrafficLog::at(size_t index) const {
    // Needs a non-empty log, as the size is the divisor. Until the ring is full Oldest is 0 and
    // index is used as it is.
    return Entries[(Oldest + index) % Entries.size()];
}
