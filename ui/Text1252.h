// Conversion between the program's 8-bit Windows-1252 texts and Qt's Unicode strings.
#pragma once

#include <QString>
#include <string>
#include <string_view>

// Decodes Windows-1252 bytes (the unit of TempAmb is the single byte 0xB0 followed by "C").
QString fromWin1252(std::string_view text);

// Encodes in Windows-1252; a character the code page lacks becomes "?".
std::string toWin1252(const QString& text);
