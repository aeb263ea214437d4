// The tick gap record behind QUORINMET_TICK_TRACE.
#include "ui/TickTrace.h"

#include <cstdlib>
#include <sstream>

#include "platform/OutsideFile.h"

namespace {

// Measures how evenly ticks arrive: each tick is timed against the one before, and the gaps feed a
// maximum, a counter and a histogram in memory. The report is written only when the object is
// destroyed, so its lifetime bounds the measurement.
constexpr const char* kVariable = "QUORINMET_TICK_TRACE";
constexpr std::chrono::milliseconds kLongGap{100};

}  // namespace

std::unique_ptr<TickTrace> TickTrace::fromEnvironment() {
    const char* path = std::getenv(kVariable);
    if (path == nullptr || *path == '\0')
        return nullptr;
    return std::make_unique<TickTrace>(path);
}

void TickTrace::tick() {
    const Clock::time_point now = Clock::now();
    ++Ticks;
    if (!First)
        First = now;
    if (Last) {
        const Clock::duration gap = now - *Last;
        // Strictly greater, so among equal gaps the first keeps its time.
        if (gap > MaxGap) {
            MaxGap = gap;
            MaxGapAt = now - *First;
        }
        if (gap > kLongGap)
            ++GapsOver100Ms;
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(gap).count();
        // Milliseconds are cut off, not rounded: 16.9 ms counts in bin 16, 250 ms in the last bin,
        // 100.
        ++Histogram[static_cast<size_t>(ms < kBins - 1 ? ms : kBins - 1)];
    }
    Last = now;
}

TickTrace::~TickTrace() {
    std::ostringstream out;
    out << "ticks " << Ticks << '\n'
        << "max_gap_ms " << std::chrono::duration<double, std::milli>(MaxGap).count() << '\n'
        << "max_gap_at_s " << std::chrono::duration<double>(MaxGapAt).count() << '\n'
        << "gaps_over_100ms " << GapsOver100Ms << '\n'
        << "gap_ms count\n";
    for (int ms = 0; ms < kBins; ++ms) {
        // Empty bins are left out, so a missing line means a count of 0.
        if (Histogram[ms] != 0)
            out << (ms == kBins - 1 ? ">=" : "") << ms << ' ' << Histogram[ms] << '\n';
    }
    // A measurement aid: a trace that cannot be written is simply missing.
    platform::writeWholeFile(Path, out.str());
}
