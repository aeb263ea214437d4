// The fuzz targets' check: a broken property aborts, which libFuzzer reports as a crash.
#pragma once

#include <cstdlib>

inline void require(bool condition) {
    if (!condition)
        std::abort();
}
