// Fuzz target: reading an arbitrary INI file, updating it in memory and reading the result back.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/FuzzInputFile.h"
#include "fuzz/Require.h"
#include "platform/IniFile.h"

namespace {

// Reading every key of every section would make large inputs slow without reaching new code.
constexpr size_t kSectionsRead = 4;
constexpr size_t kKeysRead = 8;
constexpr const char* kWritten = "written";
// Names in the form the file's look-up tables hold them: trimmed and in lower case.
constexpr const char* kNewKey = "fuzz new key";
constexpr const char* kNewSection = "fuzz new section";

struct Entry {
    std::string Section;
    std::string Key;
    std::string Value;
};

std::string readChecked(const platform::IniFile& file, const std::string& section,
                        const std::string& key) {
    std::string value = file.ReadString(section, key, "");
    require(value.size() <= platform::kMaxIniValueLength);
    require(value.find('\0') == std::string::npos);
    return value;
}

// Some keys of the first sections, by the names the look-up tables hold.
std::vector<Entry> sampleEntries(const platform::IniFile& file) {
    std::vector<Entry> entries;
    size_t sections = 0;
    for (const auto& [section, index] : file.SectionIndex) {
        if (sections++ == kSectionsRead)
            break;
        size_t keys = 0;
        for (const auto& key : file.Sections[index].Keys) {
            if (keys++ == kKeysRead)
                break;
            entries.push_back({section, key.first, readChecked(file, section, key.first)});
        }
    }
    return entries;
}

bool isWritten(const Entry& entry, const std::string& section, const std::string& key) {
    return entry.Section == section && entry.Key == key;
}

// What the writes set reads back, and every other sampled key still reads as before.
void checkAfterWrites(const platform::IniFile& file, const std::vector<Entry>& entries,
                      const std::string& changedSection) {
    require(readChecked(file, kNewSection, kNewKey) == "line  break");
    if (!changedSection.empty())
        require(readChecked(file, changedSection, kNewKey) == kWritten);
    for (const Entry& entry : entries) {
        const bool written = isWritten(entry, entries.front().Section, entries.front().Key) ||
                             isWritten(entry, changedSection, kNewKey);
        require(readChecked(file, entry.Section, entry.Key) == (written ? kWritten : entry.Value));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    setFuzzInputFile(data, size);
    platform::IniFile file(fuzzInputPath());
    require(!file.LoadFailed);
    // Lines that no write touches go back exactly as they came.
    require(file.Text() == std::string(reinterpret_cast<const char*>(data), size));
    // The new section must be new for the checks below to know what it holds.
    if (file.SectionIndex.count(kNewSection) != 0)
        return 0;
    const std::vector<Entry> entries = sampleEntries(file);
    readChecked(file, "ISet", "Value");

    // An existing key is changed where it stands, a new key goes after the last key of its
    // section, a new section at the end; a line end in a value must not start a new line.
    if (!entries.empty())
        file.WriteString(entries.front().Section, entries.front().Key, kWritten);
    const std::string changedSection =
        file.SectionIndex.empty() ? std::string() : file.SectionIndex.begin()->first;
    if (!changedSection.empty())
        file.WriteString(changedSection, kNewKey, kWritten);
    file.WriteString(kNewSection, kNewKey, "line\r\nbreak");
    checkAfterWrites(file, entries, changedSection);

    // The saved text parses back to the same content.
    const std::string text = file.Text();
    setFuzzInputFile(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    file.Load();
    require(file.Text() == text);
    checkAfterWrites(file, entries, changedSection);
    return 0;
}
