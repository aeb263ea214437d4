// The executable's path from /proc/self/exe.
#include "platform/ExecutablePath.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

namespace platform {

// Finds the running program through its link in /proc and cuts the folder and the file name from
// that path at the last slash.
std::string executablePath() {
    std::vector<char> buffer(4096);
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (length <= 0)
        return {};
    // readlink adds no closing null, so the returned length sets the end of the text.
    return std::string(buffer.data(), static_cast<size_t>(length));
}

std::string directoryPart(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string executableDir() {
    const std::string dir = directoryPart(executablePath());
    return dir.empty() ? std::string("./") : dir;
}

std::string executableName() {
    const std::string path = executablePath();
    return path.substr(directoryPart(path).size());
}

bool fileExists(const std::string& path) {
    struct stat info {};
    // stat follows links, so a link that points to nothing counts as missing.
    return stat(path.c_str(), &info) == 0;
}

std::string fullPath(const std::string& path) {
    std::error_code failed;
    const std::filesystem::path full = std::filesystem::absolute(path, failed);
    // Normalising works on the text alone: "link/.." vanishes even when the link leads elsewhere.
    return failed || full.empty() ? path : full.lexically_normal().string();
}

}  // namespace platform
