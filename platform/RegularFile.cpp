// Bounded reads of regular files.
#include "platform/RegularFile.h"

#include "platform/OutsideFile.h"

namespace platform {

FileRead readRegularFile(const std::string& path, size_t maxBytes, std::string& bytes) {
    const FileFailure failure = readWholeFile(path, maxBytes, bytes);
    // With no default, a compiler can warn about a fault that has no case.
    switch (failure.Fault) {
        case FileFault::None:
            return FileRead::Read;
        case FileFault::NotRegular:
            return FileRead::NotRegular;
        case FileFault::TooLarge:
            return FileRead::TooLarge;
        // System leaves the switch, since missing() must still tell an absent file from a refused
        // open or read.
        case FileFault::System:
            break;
    }
    return failure.missing() ? FileRead::Missing : FileRead::Failed;
}

}  // namespace platform
