// Where an extra window of the program stands, kept in the settings file under keys of its own
// beside the thirteen settings keys.
#pragma once

#include <cstdint>
#include <string>

#include "store/SettingsFile.h"

struct WindowPlace {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Width = 0;  // 0: never placed; the window takes its own size
    int32_t Height = 0;

    bool placed() const { return Width > 0 && Height > 0; }
};

// Reads the keys prefix + "Left", "Top", "Width", "Height"; a missing or unusable key reads 0.
WindowPlace ReadWindowPlace(const CQuorinMetVars& vars, const std::string& prefix);

// Writes the four keys and saves the file at once, keeping every other line as it is on disk.
// Throws WriteError when the system refuses the write.
void WriteWindowPlace(CQuorinMetVars& vars, const std::string& prefix, const WindowPlace& place);
