// Where an extra window of the program stands, in keys of its own in the settings file.
#include "store/WindowPlace.h"

#include <array>

namespace {

struct PlaceKey {
    const char* Suffix;
    int32_t WindowPlace::*Field;
};

constexpr std::array<PlaceKey, 4> PlaceKeys = {{
    {"Left", &WindowPlace::Left},
    {"Top", &WindowPlace::Top},
    {"Width", &WindowPlace::Width},
    {"Height", &WindowPlace::Height},
}};

}  // namespace

WindowPlace ReadWindowPlace(const CQuorinMetVars& vars, const std::string& prefix) {
    WindowPlace place;
    for (const PlaceKey& key : PlaceKeys)
        vars.ReadInt(prefix + key.Suffix, place.*key.Field);
    return place;
}

void WriteWindowPlace(CQuorinMetVars& vars, const std::string& prefix, const WindowPlace& place) {
    if (!vars.IniFile)
        return;
    // The settings values in memory belong to the window's Apply and close; only these keys go.
    vars.IniFile->Load();
    for (const PlaceKey& key : PlaceKeys)
        vars.WriteInt(prefix + key.Suffix, place.*key.Field);
    vars.IniFile->Flush();
}
