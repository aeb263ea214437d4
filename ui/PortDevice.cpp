// The device behind a port number.
#include "ui/PortDevice.h"

#include <filesystem>

#include "link/comport.h"

// Resolves a port's path to the device behind it: a path that is no link comes back as it is, a
// working link is followed to its end.
std::string portDeviceTarget(int32_t portNo) {
    namespace fs = std::filesystem;
    const fs::path path = portDevicePath(portNo);
    std::error_code error;
    if (path.empty() || !fs::is_symlink(path, error))
        return path.string();
    const fs::path device = fs::canonical(path, error);
    if (!error)
        return device.string();
    const fs::path target = fs::read_symlink(path, error);
    if (error)
        return path.string();
    // A relative target counts from the link's folder: ports/COM3 pointing to ../x gives x.
    return (path.parent_path() / target).lexically_normal().string();
}
