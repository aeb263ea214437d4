// Where an extra window of the program stands, in keys of its own in the settings file.
#include "store/WindowPlace.h"

#include <array>

namespace {

struct PlaceKey {
    const char* Suffix;
    int32_t WindowPlace::*Field;
};

constexpr std::array<PlaceKey, 5> PlaceKeys = {{
    {"Left", &WindowPlace::Left},
    {"Top", &WindowPlace::Top},
    {"Width", &WindowPlace::Width},
    {"Height", &WindowPlace::Height},
    {"Open", &WindowPlace::Open},
}};

}  // namespace

WindowPlace ReadWindowPlace(const CQuorinMetVars& vars, const std::string& prefix) {
    WindowPlace place;
    for (const PlaceKey& key : PlaceKeys)
        vars.ReadInt(prefix + key.Suffix, place.*key.Field);
    return place;
}

std::vector<std::pair<std::string, int32_t>> WindowPlaceKeys(const std::string& prefix,
                                                             const WindowPlace& place) {
    std::vector<std::pair<std::string, int32_t>> keys;
    for (const PlaceKey& key : PlaceKeys)
        keys.emplace_back(prefix + key.Suffix, place.*key.Field);
    return keys;
}

void WriteWindowPlace(CQuorinMetVars& vars, const std::string& prefix, const WindowPlace& place) {
    WriteExtraKeys(vars, WindowPlaceKeys(prefix, place));
}

void WriteExtraKeys(CQuorinMetVars& vars,
                    const std::vector<std::pair<std::string, int32_t>>& keys) {
    // A second copy of the program leaves the file to the first, these keys too.
    if (!vars.IniFile || !vars.Writable)
        return;
    vars.IniFile->Load();
    for (const auto& [key, value] : keys)
        vars.WriteInt(key, value);
    vars.IniFile->Flush();
}
