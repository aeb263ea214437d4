// Drawing a run's progress.
#include "cli/ProgressView.h"

#include <cstdio>

#include "platform/CNumeric.h"

namespace {

// Draws a run's progress on stderr in one of two ways, chosen when the view is made. On a
// terminal, show rewrites one line with a bar, limited in rate by the time of the last drawing;
// elsewhere it prints a new line when the percent or the activity differs from the last one
// printed. Both use the same figures, with the time left taken from the pace so far. finish is
// called after the last show, to leave the bar's line.
constexpr int kBarWidth = 30;
// A terminal is redrawn at most ten times a second.
constexpr uint32_t kRedrawMs = 100;
constexpr double kFull = 100.0;
constexpr uint32_t kMsPerSecond = 1000;
constexpr uint32_t kSecondsPerMinute = 60;

}  // namespace

ProgressView::ProgressView(bool terminal) : Terminal(terminal) {}

std::string ProgressView::minutesText(uint32_t ms) {
    // Minutes are not split into hours: 3900000 ms gives "65:00".
    const uint32_t seconds = ms / kMsPerSecond;
    char text[32];
    platform::formatC(text, sizeof text, "%u:%02u", seconds / kSecondsPerMinute,
                      seconds % kSecondsPerMinute);
    return text;
}

std::string ProgressView::estimateText(double percent, uint32_t elapsedMs) {
    // Written as a negation so that NaN is refused along with zero, which would divide by zero
    // below.
    if (!(percent > 0) || percent > kFull)
        return {};
    // 25 percent after 60000 ms gives 60000 * 75 / 25 = 180000 ms, shown as "3:00".
    const double leftMs = elapsedMs * (kFull - percent) / percent;
    return minutesText(static_cast<uint32_t>(leftMs));
}

void ProgressView::show(double percent, uint32_t elapsedMs, const std::string& doing) {
    const bool known = percent >= 0;
    const double shown = percent > kFull ? kFull : percent;
    const std::string left = estimateText(percent, elapsedMs);
    char figures[96];
    platform::formatC(figures, sizeof figures, "%3.0f%%  elapsed %s  left %s  ", known ? shown : 0,
                      minutesText(elapsedMs).c_str(), left.empty() ? "?" : left.c_str());
    if (!Terminal) {
        // A line for each whole percent or change of state, not for every tick.
        char plain[160];
        platform::formatC(plain, sizeof plain, "%3.0f%% %s", known ? shown : 0, doing.c_str());
        // The comparison leaves out the elapsed time, which changes by itself and would let a line
        // through every second.
        if (plain == LastPlain)
            return;
        LastPlain = plain;
        std::fprintf(stderr, "%s%s\n", figures, doing.c_str());
        return;
    }
    // The unsigned difference stays right when the tick counter wraps. Drawn lets the first call
    // through.
    if (Drawn && elapsedMs - LastDrawMs < kRedrawMs)
        return;
    LastDrawMs = elapsedMs;
    Drawn = true;
    // 50 percent fills 15 of the 30 places. shown is capped at 100, so the count of dots below
    // cannot go negative.
    const int filled = known ? static_cast<int>(shown * kBarWidth / kFull) : 0;
    const std::string bar = std::string(filled, '#') + std::string(kBarWidth - filled, '.');
    // "\x1b[K" clears what a longer line drawn before left at the end.
    std::fprintf(stderr, "\r[%s] %s%s\x1b[K", bar.c_str(), figures, doing.c_str());
    std::fflush(stderr);
}

void ProgressView::finish() {
    if (Terminal && Drawn)
        std::fputc('\n', stderr);
}
