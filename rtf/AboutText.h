// The About page's text: the information file as HTML, whatever stands at its path.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Largest information file shown, 15 times the shipped one. The window's rich-text view takes
// about 1.2 ms per kilobyte of RTF (2.4 s for 2 MB), all of it before the first tick; this
// keeps the start within its 300 ms (docs/performance.md).
constexpr size_t kMaxAboutFileSize = 64 * 1024;

// The HTML of the RTF file at the first of the paths where anything stands; later paths are
// tried only while nothing is there, so what stands at a path is never looked at apart from
// opening it. Only a regular file is read, and never waited for: no file at any path, a folder,
// a FIFO or a device give the empty text (an empty page), a file over kMaxAboutFileSize a short
// note that the text is too large.
std::string aboutTextHtml(const std::vector<std::string>& paths);
