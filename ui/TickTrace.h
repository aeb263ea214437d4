// Optional record of the gaps between the window's timer ticks, for soak runs; off unless the
// environment names a file in QUORINMET_TICK_TRACE.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class TickTrace {
public:
    // Whole-millisecond bins of the histogram; the last one holds every gap of 100 ms or more.
    static constexpr int kBins = 101;

    // The trace named by QUORINMET_TICK_TRACE, read once; none when it is unset or empty.
    static std::unique_ptr<TickTrace> fromEnvironment();

    explicit TickTrace(std::string path) : Path(std::move(path)) {}
    // Writes the report: tick count, largest gap and when it ended (seconds after the first
    // tick), gaps over 100 ms and the histogram.
    ~TickTrace();
    TickTrace(const TickTrace&) = delete;
    TickTrace& operator=(const TickTrace&) = delete;

    // Notes a tick now.
    void tick();

private:
    using Clock = std::chrono::steady_clock;

    std::string Path;
    std::optional<Clock::time_point> First;
    std::optional<Clock::time_point> Last;
    uint64_t Ticks = 0;
    Clock::duration MaxGap{};
    Clock::duration MaxGapAt{};
    uint64_t GapsOver100Ms = 0;
    std::array<uint64_t, kBins> Histogram{};
};
