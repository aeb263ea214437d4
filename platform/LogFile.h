// A log file that rotates: past its size limit it becomes <name>.1, the older ones move up and
// the oldest goes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/OutsideFile.h"

namespace platform {

class LogFile {
public:
    static constexpr uint64_t kSizeLimit = 4u << 20;
    static constexpr int kKeptFiles = 3;

    explicit LogFile(std::string path, uint64_t sizeLimit = kSizeLimit, int keptFiles = kKeptFiles);

    // Opens the regular file at the path for appending, creating it when missing; empty, or why
    // not in words ("cannot use /s/q.log (a FIFO, not a regular file)"). Nothing else (a FIFO,
    // a folder, a device, a loop of links) is ever opened.
    std::string open();
    // Appends the bytes, rotating first when they would take the file past its limit. Empty, or
    // why they could not be written; the file is closed then and takes nothing more.
    std::string append(std::string_view bytes);
    bool isOpen() const { return File.isOpen(); }
    const std::string& path() const { return Path; }

private:
    std::string rotate();
    std::string problem(const FileFailure& failure) const;

    std::string Path;
    uint64_t SizeLimit;
    int KeptFiles;
    OutsideFile File;
    uint64_t Size = 0;
};

}  // namespace platform
