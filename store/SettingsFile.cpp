// The settings file next to the executable.
#include "store/SettingsFile.h"

#include <array>

#include "platform/CNumeric.h"
#include "platform/ExecutablePath.h"
#include "platform/FileLocations.h"
#include "records/Settings.h"
#include "store/StrictInteger.h"

// Ties the settings values to one section of an INI file through a single table of key names and
// member pointers, which ReadAll and WriteAll both walk. OpenSettingsFile derives the path and the
// section from the executable's name and hands them to Open, which takes the lock and binds the
// file before any value is read. Defaults have to be set before reading, because a key that is
// absent or does not parse leaves the value it finds. QuorinMetVars is the one shared owner of
// file, section and lock.
CQuorinMetVars QuorinMetVars;

namespace {

constexpr const char* kSettingsExtension = ".ini";

// One settings value and its key; exactly one of the two members is set.
struct SettingsKey {
    const char* Name;
    int32_t CQuorinMetSettings::*Integer;
    std::string CQuorinMetSettings::*Text;
};

using S = CQuorinMetSettings;

// The keys in file order, the order of the settings values.
const std::array<SettingsKey, 13> SettingsKeys = {{
    {"ComPortNo", &S::ComPortNo, nullptr},
    {"FormTop", &S::FormTop, nullptr},
    {"FormLeft", &S::FormLeft, nullptr},
    {"DataSetFile", nullptr, &S::DataSetFile},
    {"RecordFile", nullptr, &S::RecordFile},
    {"TransientFile", nullptr, &S::TransientFile},
    {"RecordIdx", &S::RecordIdx, nullptr},
    {"RecordDateTime", nullptr, &S::RecordDateTime},
    {"AddRecordIdx", &S::AddRecordIdx, nullptr},
    {"AddRecordDateTime", &S::AddRecordDateTime, nullptr},
    {"ActTab", &S::ActTab, nullptr},
    {"ActPage", &S::ActPage, nullptr},
    {"LoadDataSet", &S::LoadDataSet, nullptr},
}};

}  // namespace

void CQuorinMetVars::Open(const std::string& path, const std::string& section) {
    // A lock held elsewhere does not stop Open: the values are still read, and only the writing
    // paths look at Writable.
    Writable = Lock.acquire(path);
    IniFile = std::make_unique<platform::IniFile>(path);
    Section = section;
    SetDefaults();
    ReadAll();
}

void CQuorinMetVars::SetDefaults() {
    Settings = CQuorinMetSettings{};
}

void CQuorinMetVars::ReadAll() {
    for (const SettingsKey& key : SettingsKeys) {
        if (key.Integer != nullptr) {
            ReadInt(key.Name, Settings.*key.Integer);
        } else {
            ReadText(key.Name, Settings.*key.Text);
        }
    }
}

void CQuorinMetVars::WriteAll() {
    if (!IniFile || !Writable)
        return;
    IniFile->Load();
    for (const SettingsKey& key : SettingsKeys) {
        if (key.Integer != nullptr) {
            WriteInt(key.Name, Settings.*key.Integer);
        } else {
            WriteText(key.Name, Settings.*key.Text);
        }
    }
    IniFile->Flush();
}

// The current value's own text is the fallback, so a missing key parses back to the same number
// and returns false. With value 5, a stored "12" sets 12 and returns true, while "12x" fails to
// parse and leaves 5.
bool CQuorinMetVars::ReadInt(const std::string& key, int32_t& value) const {
    if (!IniFile)
        return false;
    int32_t read = value;
    if (!parseStrictInteger(IniFile->ReadString(Section, key, platform::integerText(value)), read))
        return false;
    if (read == value)
        return false;
    value = read;
    return true;
}

bool CQuorinMetVars::ReadText(const std::string& key, std::string& value) const {
    if (!IniFile)
        return false;
    std::string read = IniFile->ReadString(Section, key, value);
    if (read == value)
        return false;
    value = std::move(read);
    return true;
}

void CQuorinMetVars::WriteInt(const std::string& key, int32_t value) {
    WriteText(key, platform::integerText(value));
}

// Neither this nor WriteInt looks at Writable; WriteAll and WriteExtraKeys test it before they
// call, and any new caller has to do the same.
void CQuorinMetVars::WriteText(const std::string& key, const std::string& value) {
    if (IniFile)
        IniFile->WriteString(Section, key, value);
}

// Cuts at the last dot only: "a.b.exe" gives "a.b". Without a dot rfind returns npos, and substr
// then keeps the whole name.
std::string settingsSectionFor(const std::string& executableName) {
    return executableName.substr(0, executableName.rfind('.'));
}

std::string settingsFileNameFor(const std::string& executableName) {
    return settingsSectionFor(executableName) + kSettingsExtension;
}

std::string OpenSettingsFile() {
    const std::string name = platform::executableName();
    const std::string path = platform::writableFolder() + settingsFileNameFor(name);
    QuorinMetVars.Open(path, settingsSectionFor(name));
    return QuorinMetVars.Writable ? std::string() : settingsInUseMessage(path);
}

std::string settingsInUseMessage(const std::string& path) {
    return "Another copy of the program uses " + path +
           ": this copy works with the instrument but does not write its settings";
}
