// INI files read and written the way the Windows profile functions do, saved atomically.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/FileFailure.h"

namespace platform {

// Longest value a read returns: the profile functions fill a 2048-byte buffer with a terminator.
constexpr size_t kMaxIniValueLength = 2047;
// Largest file read, 500 times the default data set file: a larger one at the path (or anything
// but a regular file) reads as empty and is never overwritten.
constexpr size_t kMaxIniFileBytes = 16 * 1024 * 1024;

// The whole file in memory, parsed once, so that a read is two look-ups and every byte that no
// write touches goes back to disk as it came.
class IniFile {
public:
    // One line without its line end, and the end it had: "\r\n", "\n", "\r", or none at the end of
    // the file.
    struct Line {
        std::string Text;
        std::string End;
    };

    // A section: its header line, the lines up to the next header, and where its keys stand.
    struct Section {
        Line Header;
        std::vector<Line> Body;
        // Lower-case key name to the Body index of the first line with that key.
        std::unordered_map<std::string, size_t> Keys;
        // Body index just after the last key line; a new key goes here.
        size_t KeyEnd = 0;
    };

    std::string Path;
    // Lines before the first section header; never read, written back unchanged.
    std::vector<Line> Preamble;
    std::vector<Section> Sections;
    // Lower-case section name to the index of the first section with that name.
    std::unordered_map<std::string, size_t> SectionIndex;
    // The file exists but could not be read; saving would destroy what it holds.
    bool LoadFailed = false;
    // Why it could not be read, while LoadFailed.
    FileFailure LoadFailure;

    // Binds the object to the path and loads the file.
    explicit IniFile(std::string path);

    // Reads the file again, dropping unsaved writes; a missing file reads as empty. The file is
    // opened as every outside file is (platform/OutsideFile.h): a FIFO or a device at the path
    // never holds the read up.
    void Load();

    // The value of the key in the section (names without regard to case): the text after the
    // first "=", trimmed, one pair of enclosing quotes removed, cut at a NUL byte and to 2047
    // characters; defaultValue unchanged when the section or the key is missing.
    std::string ReadString(const std::string& section, const std::string& key,
                           const std::string& defaultValue) const;

    // Sets key=value in memory: an existing key where it stands, a new key after the last key of
    // its section, a new section at the end. CR and LF in the texts become spaces, so one entry
    // stays one line.
    void WriteString(const std::string& section, const std::string& key, const std::string& value);

    // The file's bytes as Flush would write them.
    std::string Text() const;

    // Writes the content to disk atomically: a temporary file in the same folder, synced, then
    // renamed over the old one. Throws WriteError with the system's reason when it refuses; the
    // old file then stays as it was and no temporary file is left behind. Both outcomes go to
    // the log.
    void Flush() const;

private:
    void Save() const;
};

}  // namespace platform
