// Parsing, look-up, in-place update and atomic saving of INI files.
#include "platform/IniFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform/AtomicFile.h"
#include "platform/ExecutablePath.h"
#include "platform/Log.h"
#include "platform/OutsideFile.h"
#include "platform/WriteError.h"

namespace platform {

namespace {

// Keeps an INI file in memory as its own lines, so that comments, order and spelling survive an
// update. Load puts the lines before the first header into Preamble and the others into Sections,
// and indexes sections and keys by lower-case name to their positions. ReadString goes through
// these indexes; WriteString edits or inserts single lines and has to keep the positions right.
// Nothing reaches the disk until Flush, which joins the lines with Text and has the file replaced
// as a whole. A failed load is remembered and makes every later save throw.
constexpr const char* kLineEnd = "\r\n";
constexpr int kMaxLinkHops = 40;  // as the kernel's own limit

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Names are looked up trimmed and without regard to (ASCII) case.
std::string lookupName(std::string_view name) {
    std::string lower(trimmed(name));
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

// Keeps a name or value from starting a line of its own, which the next Load would read as another
// key or section.
std::string oneLine(std::string text) {
    for (char& c : text)
        if (c == '\r' || c == '\n')
            c = ' ';
    return text;
}

// The name between "[" and the first "]" of a header line, trimmed; false for other lines.
bool sectionName(std::string_view line, std::string_view& name) {
    line = trimmed(line);
    if (line.empty() || line.front() != '[')
        return false;
    // Text after the bracket is ignored: "[ A ] x" names section "A".
    const size_t close = line.find(']');
    if (close == std::string_view::npos)
        return false;
    name = trimmed(line.substr(1, close - 1));
    return true;
}

// The key name before the first "=", trimmed; false for comments and lines without "=".
bool keyName(std::string_view line, std::string_view& name) {
    const std::string_view content = trimmed(line);
    // Only ";" marks a comment; "#a=1" is a key named "#a".
    if (!content.empty() && content.front() == ';')
        return false;
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos)
        return false;
    name = trimmed(line.substr(0, equals));
    return true;
}

std::string valueOf(std::string_view line) {
    std::string_view value = trimmed(line.substr(line.find('=') + 1));
    // Without a null byte find gives npos, and substr then keeps the whole value.
    value = value.substr(0, value.find('\0'));
    // Only one matching pair of quotes is taken off, after the trimming, so blanks inside them
    // stay part of the value. The size test keeps a lone quote from counting as both ends.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    return std::string(value.substr(0, kMaxIniValueLength));
}

// Splits at CR LF, LF or CR; a last line without an end is kept with an empty End.
std::vector<IniFile::Line> splitLines(const std::string& bytes) {
    std::vector<IniFile::Line> lines;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = start;
        while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n')
            ++end;
        size_t next = end;
        if (next < bytes.size()) {
            const bool crLf =
                bytes[next] == '\r' && next + 1 < bytes.size() && bytes[next + 1] == '\n';
            next += crLf ? 2 : 1;
        }
        // Text and End together hold every byte of the line, which lets IniFile::Text give back an
        // unedited file unchanged.
        lines.push_back({bytes.substr(start, end - start), bytes.substr(end, next - end)});
        start = next;
    }
    return lines;
}

// The path with every symbolic link at its end followed (a relative link from the link's own
// folder); the path itself when it is no link. A loop stops after kMaxLinkHops.
std::string linkTarget(const std::string& path) {
    std::string current = path;
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat info {};
        if (lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return current;
        std::string target(PATH_MAX, '\0');
        const ssize_t length = readlink(current.c_str(), target.data(), target.size());
        // A length that fills the buffer may mean a target cut short, so such a link is not
        // followed.
        if (length <= 0 || static_cast<size_t>(length) >= target.size())
            return current;
        target.resize(static_cast<size_t>(length));
        // "/a/x.ini" linking to "../b/y.ini" becomes "/a/../b/y.ini"; a plain join would look in
        // the working folder.
        current = target.front() == '/' ? target : directoryPart(current) + target;
    }
    return current;
}

// The line after which a new line is inserted must end; only the file's last line may not.
void terminate(IniFile::Line& line) {
    if (line.End.empty())
        line.End = kLineEnd;
}

}  // namespace

IniFile::IniFile(std::string path) : Path(std::move(path)) {
    Load();
}

void IniFile::Load() {
    Preamble.clear();
    Sections.clear();
    SectionIndex.clear();
    std::string bytes;
    const FileFailure failure = readWholeFile(Path, kMaxIniFileBytes, bytes);
    // A missing file is no failure: the object starts empty, and a save can create the file.
    LoadFailed = failure.failed() && !failure.missing();
    LoadFailure = LoadFailed ? failure : FileFailure{};
    for (Line& line : splitLines(bytes)) {
        std::string_view name;
        if (sectionName(line.Text, name)) {
            // This must come before the move, because name points into the line's text. emplace
            // keeps the first of two sections with the same name; the later one is still written
            // back but is not found by look-ups.
            SectionIndex.emplace(lookupName(name), Sections.size());
            Sections.push_back({std::move(line), {}, {}, 0});
        } else if (Sections.empty()) {
            Preamble.push_back(std::move(line));
        } else {
            Section& section = Sections.back();
            if (keyName(line.Text, name)) {
                // As with sections, the first of two equal keys is the one found. KeyEnd moves on
                // for both, so it stands just past the last key line.
                section.Keys.emplace(lookupName(name), section.Body.size());
                section.KeyEnd = section.Body.size() + 1;
            }
            section.Body.push_back(std::move(line));
        }
    }
}

std::string IniFile::ReadString(const std::string& section, const std::string& key,
                                const std::string& defaultValue) const {
    const auto found = SectionIndex.find(lookupName(section));
    if (found == SectionIndex.end())
        return defaultValue;
    const Section& entries = Sections[found->second];
    const auto entry = entries.Keys.find(lookupName(key));
    if (entry == entries.Keys.end())
        return defaultValue;
    // A key with nothing after its "=" gives an empty string, not the default.
    return valueOf(entries.Body[entry->second].Text);
}

void IniFile::WriteString(const std::string& section, const std::string& key,
                          const std::string& value) {
    const std::string sectionText = oneLine(section);
    const std::string keyText = oneLine(key);
    const std::string keyLower = lookupName(keyText);
    const std::string valueText = oneLine(value);

    const auto found = SectionIndex.find(lookupName(sectionText));
    if (found == SectionIndex.end()) {
        if (!Sections.empty()) {
            Section& last = Sections.back();
            // The file's last line may have no end, and the new header would be glued to it, as in
            // "a=1[New]".
            terminate(last.Body.empty() ? last.Header : last.Body.back());
        } else if (!Preamble.empty()) {
            terminate(Preamble.back());
        }
        SectionIndex.emplace(lookupName(sectionText), Sections.size());
        // The single key line is at position 0 of the body, so KeyEnd is 1.
        Sections.push_back({{"[" + sectionText + "]", kLineEnd},
                            {{keyText + "=" + valueText, kLineEnd}},
                            {{keyLower, 0}},
                            1});
        return;
    }

    Section& target = Sections[found->second];
    const auto existing = target.Keys.find(keyLower);
    if (existing != target.Keys.end()) {
        // The key keeps the spelling it has in the file.
        Line& line = target.Body[existing->second];
        std::string_view storedName;
        keyName(line.Text, storedName);
        // The new text is complete before it replaces the line that storedName points into. Blanks
        // around the name go and the end becomes CR LF: "  Speed = 5" turns into "Speed=7".
        line = {std::string(storedName) + "=" + valueText, kLineEnd};
        return;
    }
    // A new key goes after the last key line, ahead of trailing blank lines and comments. With
    // "a=1" and an empty line in the body, KeyEnd is 1: the key is inserted at 1 and KeyEnd
    // becomes 2. No indexed key stands at KeyEnd or beyond, so the insertion leaves the stored
    // positions valid.
    terminate(target.KeyEnd == 0 ? target.Header : target.Body[target.KeyEnd - 1]);
    target.Body.insert(target.Body.begin() + static_cast<std::ptrdiff_t>(target.KeyEnd),
                       Line{keyText + "=" + valueText, kLineEnd});
    target.Keys.emplace(keyLower, target.KeyEnd++);
}

std::string IniFile::Text() const {
    std::string bytes;
    const auto append = [&bytes](const Line& line) {
        bytes += line.Text;
        bytes += line.End;
    };
    for (const Line& line : Preamble)
        append(line);
    for (const Section& section : Sections) {
        append(section.Header);
        for (const Line& line : section.Body)
            append(line);
    }
    return bytes;
}

void IniFile::Flush() const {
    try {
        Save();
    } catch (const WriteError& error) {
        // The failure is logged and thrown on, so the caller still has to handle it.
        writeLog(LogLevel::Error, error.what());
        throw;
    }
    if (logs(LogLevel::Info))
        writeLog(LogLevel::Info, "wrote " + fullPath(Path));
}

void IniFile::Save() const {
    // The lines in memory do not stand for a file that could not be read; saving them would
    // replace its content with only what was written since.
    if (LoadFailed)
        throw WriteError(Path, LoadFailure);
    // Through a symbolic link the file it names is replaced, beside itself; the link stays.
    if (const FileFailure failure = replaceFileAtomically(linkTarget(Path), Text());
        failure.failed())
        throw WriteError(Path, failure);
}

}  // namespace platform
