// Conversion of an RTF text to the HTML subset that Qt's rich-text views render.
#pragma once

#include <string>
#include <string_view>

// The RTF text as a UTF-8 HTML document of paragraphs with line breaks, tabs, bold, italic,
// underline, font size and colour; fonts, pictures, headers and document properties are
// dropped. Any input is accepted: malformed or hostile RTF gives some HTML, in time and space
// linear in its size.
std::string rtfToHtml(std::string_view rtf);
