// Conversion of an RTF text to the HTML subset that Qt's rich-text views render.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The HTML of n bytes of RTF is at most kMaxHtmlGrowth * n + kHtmlOverhead bytes long. The
// costliest input is a run of one-character paragraphs (backslash, line end, quotation mark)
// in a span with every style: 195 bytes of HTML for every 3 of RTF.
constexpr size_t kMaxHtmlGrowth = 65;
constexpr size_t kHtmlOverhead = 256;

// The RTF text as a UTF-8 HTML document of paragraphs with line breaks, tabs, bold, italic,
// underline, font size and colour; fonts, pictures, headers and document properties are
// dropped. Any input is accepted: malformed or hostile RTF gives some HTML, in time and space
// linear in its size.
std::string rtfToHtml(std::string_view rtf);
