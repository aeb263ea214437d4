// Where an extra window of the program stands and whether it is open, kept in the settings file
// under keys of its own beside the thirteen settings keys.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "store/SettingsFile.h"

struct WindowPlace {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Width = 0;  // 0: never placed; the window takes its own size
    int32_t Height = 0;
    int32_t Open = 0;  // 1: the window was open when the program closed

    bool placed() const { return Width > 0 && Height > 0; }
};

// Reads the keys prefix + "Left", "Top", "Width", "Height", "Open"; a missing or unusable key
// reads 0.
WindowPlace ReadWindowPlace(const CQuorinMetVars& vars, const std::string& prefix);

// The five keys with their values, to write together with others.
std::vector<std::pair<std::string, int32_t>> WindowPlaceKeys(const std::string& prefix,
                                                             const WindowPlace& place);

// Writes the five keys and saves the file at once (see WriteExtraKeys).
void WriteWindowPlace(CQuorinMetVars& vars, const std::string& prefix, const WindowPlace& place);

// Sets integer keys beside the thirteen and saves the file at once, every other line kept as it
// is on disk: the settings values in memory are saved by Apply and at close, not here. Throws
// WriteError when the system refuses the write; writes nothing while another copy of the program
// holds the settings file.
void WriteExtraKeys(CQuorinMetVars& vars, const std::vector<std::pair<std::string, int32_t>>& keys);
