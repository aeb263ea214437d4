// Dropped lines, garbage bytes, over-long lines and CR LF ends on outgoing lines.
#include "sim/FaultModes.h"

namespace {

constexpr uint32_t kMaxGarbageBurst = 8;
// Share of NUL bytes in a garbage burst, so a NUL shows up often enough to matter.
constexpr double kGarbageNulShare = 0.25;
constexpr char kCr = '\r';
// Filler of an over-long line: no space and no "=", so it can never carry a value.
constexpr char kLongLineFiller[] = "0123456789ABCDEF";

bool happens(std::mt19937& random, double rate) {
    return rate > 0 && std::uniform_real_distribution<double>(0.0, 1.0)(random) < rate;
}

std::string garbageBurst(std::mt19937& random) {
    const uint32_t length = std::uniform_int_distribution<uint32_t>(1, kMaxGarbageBurst)(random);
    std::uniform_int_distribution<int> anyByte(1, 255);
    std::string burst;
    while (burst.size() < length) {
        const char byte =
            happens(random, kGarbageNulShare) ? '\0' : static_cast<char>(anyByte(random));
        if (byte != kCr)
            burst += byte;
    }
    return burst;
}

std::string longLine(uint32_t length) {
    constexpr size_t kPeriod = sizeof kLongLineFiller - 1;
    std::string line;
    line.reserve(length);
    for (uint32_t i = 0; i < length; ++i)
        line += kLongLineFiller[i % kPeriod];
    return line;
}

}  // namespace

std::string faultyLine(const FaultModes& faults, std::mt19937& random, const std::string& text) {
    if (happens(random, faults.DropRate))
        return {};
    const std::string end = faults.CrLf ? "\r\n" : "\r";
    std::string line = text;
    if (happens(random, faults.GarbageRate)) {
        const size_t at = std::uniform_int_distribution<size_t>(0, line.size())(random);
        line.insert(at, garbageBurst(random));
    }
    std::string bytes;
    if (happens(random, faults.LongLineRate))
        bytes = longLine(faults.LongLineLength) + end;
    return bytes + line + end;
}
