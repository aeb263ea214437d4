// The signed difference of two 32-bit counters or tick counts that wrap silently.
#pragma once

#include <concepts>
#include <cstdint>

namespace platform {

// later - earlier in 32-bit arithmetic, read as signed: how far a counter has moved past a copy
// taken from it (ChangeCount past SyncCount, TxCount past RxCount) or how many milliseconds lie
// between two tick counts. It stays right across a wrap, while the two are less than 2^31 apart.
template <std::integral Counter>
requires(sizeof(Counter) == sizeof(uint32_t)) constexpr int32_t
    wrapDifference(Counter later, Counter earlier) {
    return static_cast<int32_t>(static_cast<uint32_t>(later) - static_cast<uint32_t>(earlier));
}

}  // namespace platform
