// The recent values of every listed variable in a ring of fixed size.
#include "process/TrendRing.h"

#include <algorithm>

TrendRing::TrendRing(size_t rows)
    : Times(std::max<size_t>(rows, 1)), Values(Times.size() * kMaxItems) {}

void TrendRing::push(uint32_t tickMs, const std::vector<float>& values) {
    // The difference in 32-bit arithmetic carries the time across a wrap of the tick count.
    if (Pushed > 0)
        LastSeconds += static_cast<uint32_t>(tickMs - LastTick) * 0.001;
    LastTick = tickMs;
    const size_t at = Held < Times.size() ? slot(Held) : First;
    if (Held < Times.size())
        ++Held;
    else
        First = (First + 1) % Times.size();
    Times[at] = LastSeconds;
    float* row = &Values[at * kMaxItems];
    const size_t count = std::min(values.size(), static_cast<size_t>(kMaxItems));
    std::copy_n(values.begin(), count, row);
    std::fill(row + count, row + kMaxItems, 0.0f);
    ++Pushed;
}

void TrendRing::clear() {
    First = 0;
    Held = 0;
}

size_t TrendRing::bytes() const {
    return Times.size() * sizeof(double) + Values.size() * sizeof(float);
}
