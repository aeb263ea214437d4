// Saving to a file the operator chose in a dialog, with the reason in the error box when the
// system refuses.
#pragma once

#include <QString>
#include <string>
#include <string_view>

// Makes bytes the whole content of the file at path through platform/OutsideFile.h (a regular
// file or a new one; a FIFO or a device at the path is refused, never written into). False,
// with "Unable to write to <full path>: <reason>" in the error box, when that fails.
bool saveChosenFile(const QString& path, std::string_view bytes);
// The same away from the window's thread: empty when written, else the sentence for the error
// box. The name is in the local 8-bit encoding.
std::string writeChosenFile(const std::string& name, std::string_view bytes);
