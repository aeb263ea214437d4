// Fuzz target: formatting a value with an arbitrary format text, as data set files may hold.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/Require.h"
#include "model/ValueFormat.h"

// The first eight bytes are the value, the rest is the format text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    double value = 0;
    if (size < sizeof value)
        return 0;
    std::memcpy(&value, data, sizeof value);
    const std::string format(reinterpret_cast<const char*>(data) + sizeof value,
                             size - sizeof value);
    require(formatValue(format, value).size() <= kMaxValueTextLength);
    return 0;
}
