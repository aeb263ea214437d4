// The lock that lets one copy of the program at a time write a settings file.
#pragma once

#include <string>

// An flock on "<settings file>.lock" beside the settings file, held until release or the end
// of the program (the system drops it with the process, also after a crash).
class SettingsLock {
public:
    SettingsLock() = default;
    ~SettingsLock() { release(); }
    SettingsLock(const SettingsLock&) = delete;
    SettingsLock& operator=(const SettingsLock&) = delete;

    // Takes the lock for the settings file at path, dropping one held before; false when another
    // copy holds it. A lock file that cannot be made (read-only folder) takes nothing and counts
    // as free: the settings write then reports its own error.
    bool acquire(const std::string& settingsPath);
    void release();

    // The lock file's path for a settings file.
    static std::string lockPathFor(const std::string& settingsPath) {
        return settingsPath + ".lock";
    }

private:
    int Fd = -1;
};
