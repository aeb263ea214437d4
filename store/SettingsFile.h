// The settings file next to the executable, holding the thirteen settings values.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/IniFile.h"
#include "store/SettingsLock.h"

class CQuorinMetVars {
public:
    // Bound to the settings file; none until Open, and then every read and write does nothing.
    std::unique_ptr<platform::IniFile> IniFile;
    // The one section every key lives in.
    std::string Section;
    // Held while this copy of the program writes the file; another copy that uses the same file
    // finds it taken and runs without writing it.
    SettingsLock Lock;
    // False while another copy holds the lock: WriteAll then writes nothing.
    bool Writable = true;

    // Binds to the file and section, takes its lock, gives the settings values their defaults
    // and reads them.
    void Open(const std::string& path, const std::string& section);

    // Gives each of the thirteen settings values its default.
    void SetDefaults();
    // Reads the thirteen keys in settings order; a missing or unusable key keeps its value.
    void ReadAll();
    // Writes all thirteen settings values to the settings file unless another copy of the
    // program holds it (Writable false). The file is read again first so
    // that lines others wrote meanwhile are kept; then the whole file is saved in one go, so a
    // refused write (WriteError) leaves none of the keys on disk.
    void WriteAll();

    // Reads an integer key strictly (decimal, or "0x" hexadecimal); true when the value changed.
    bool ReadInt(const std::string& key, int32_t& value) const;
    // Reads a text key; a present key, even an empty one, replaces the value. True when changed.
    bool ReadText(const std::string& key, std::string& value) const;
    // Sets the key to the value's signed decimal text (in memory until WriteAll saves).
    void WriteInt(const std::string& key, int32_t value);
    // Sets the key to the text unchanged (in memory until WriteAll saves).
    void WriteText(const std::string& key, const std::string& value);
};

// The settings section for an executable name: the name without its extension.
std::string settingsSectionFor(const std::string& executableName);
// The settings file name for an executable name: the extension replaced by (or appended) ".ini".
std::string settingsFileNameFor(const std::string& executableName);

// Binds QuorinMetVars to the settings file next to the running executable and reads it. The
// program calls this first thing in main, before the window exists: the settings values are
// another global, so reading them from a static constructor could run before they exist.
// Returns the message for the operator when another copy of the program uses the file (this
// copy then never writes it), else the empty text.
std::string OpenSettingsFile();

// The message for a settings file that another copy of the program holds.
std::string settingsInUseMessage(const std::string& path);

// The program-wide settings file owner.
extern CQuorinMetVars QuorinMetVars;
