// Appending to the log file and rotating it.
#include "platform/LogFile.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace platform {

// Appends text to one file, moving it aside when the next text would pass the size limit. Nothing
// is written until open succeeds; append then calls rotate, which renames the files and opens the
// path again. A failed append reports its reason once and closes the file, so later ones return
// empty.
LogFile::LogFile(std::string path, uint64_t sizeLimit, int keptFiles)
    : Path(std::move(path)), SizeLimit(sizeLimit), KeptFiles(keptFiles) {}

std::string LogFile::problem(const FileFailure& failure) const {
    return "cannot use " + Path + " (" + fileReason(failure) + ")";
}

std::string LogFile::open() {
    OutsideFile file = openOutsideFile(Path, FileAccess::Keep);
    if (!file.isOpen())
        return problem(file.failure());
    // Appending, so that two copies of the program writing one file never overwrite each
    // other's lines.
    const int flags = fcntl(file.fd(), F_GETFL);
    if (flags < 0 || fcntl(file.fd(), F_SETFL, flags | O_APPEND) != 0)
        return problem(FileFailure::system(errno));
    Size = file.size();
    File = std::move(file);
    return {};
}

std::string LogFile::rotate() {
    File.close();
    // Highest number first, so no file is overwritten before it has moved: with 3 kept, .2
    // replaces .3, then .1 becomes .2. A missing number is simply passed over.
    for (int kept = KeptFiles; kept > 1; --kept)
        ::rename((Path + "." + std::to_string(kept - 1)).c_str(),
                 (Path + "." + std::to_string(kept)).c_str());
    if (::rename(Path.c_str(), (Path + ".1").c_str()) != 0)
        return problem(FileFailure::system(errno));
    return open();
}

std::string LogFile::append(std::string_view bytes) {
    if (!File.isOpen())
        return {};
    // An empty file is not rotated, so a text longer than the limit is still written whole.
    if (Size > 0 && Size + bytes.size() > SizeLimit) {
        if (std::string rotated = rotate(); !rotated.empty()) {
            File.close();
            return rotated;
        }
    }
    if (const FileFailure failure = File.write(bytes); failure.failed()) {
        File.close();
        return problem(failure);
    }
    Size += bytes.size();
    return {};
}

}  // namespace platform
