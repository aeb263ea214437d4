// The About page's text: the information file as HTML, whatever stands at its path.
#pragma once

#include <cstddef>
#include <string>

// Largest information file shown, 15 times the shipped one. The window's rich-text view takes
// about 1.2 ms per kilobyte of RTF (2.4 s for 2 MB), all of it before the first tick; this
// keeps the start within its 300 ms (docs/performance.md).
constexpr size_t kMaxAboutFileSize = 64 * 1024;

// The HTML of the RTF file at path. Only a regular file is read, and never waited for: a
// missing file, a folder, a FIFO or a device give the empty text (an empty page), a file over
// kMaxAboutFileSize a short note that the text is too large.
std::string aboutTextHtml(const std::string& path);
