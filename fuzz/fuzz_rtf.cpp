// Fuzz target: converting arbitrary RTF to HTML for the About page.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/Require.h"
#include "rtf/RtfToHtml.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view rtf(reinterpret_cast<const char*>(data), size);
    require(rtfToHtml(rtf).size() <= kMaxHtmlGrowth * size + kHtmlOverhead);
    return 0;
}
