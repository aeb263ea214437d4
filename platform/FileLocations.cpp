// The writable folder and the results folder by the environment and the executable's place.
#include "platform/FileLocations.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "platform/ExecutablePath.h"
#include "platform/RegularFile.h"

namespace platform {

namespace {

constexpr const char* kProgramFolder = "quorinmet/";
constexpr const char* kInstalledData = "../share/quorinmet/";
constexpr const char* kResultsFolder = "QuorinMet/";
constexpr const char* kDocumentsKey = "XDG_DOCUMENTS_DIR=";
constexpr size_t kUserDirsLimit = 65536;
constexpr const char* kHomeVariable = "$HOME";

std::string withSlash(std::string path) {
    if (path.empty() || path.back() != '/')
        path += '/';
    return path;
}

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

std::string configHome(const std::string& xdgConfigHome, const std::string& home) {
    // Relative values are to be ignored, as if unset.
    if (!xdgConfigHome.empty() && xdgConfigHome.front() == '/')
        return withSlash(xdgConfigHome);
    return withSlash(home) + ".config/";
}

// The value of XDG_DOCUMENTS_DIR="..." with $HOME put in, or empty.
std::string documentsDir(const std::string& home, const std::string& userDirsText) {
    std::istringstream lines(userDirsText);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind(kDocumentsKey, 0) != 0)
            continue;
        std::string value = line.substr(std::char_traits<char>::length(kDocumentsKey));
        while (!value.empty() && (value.back() == '\r' || value.back() == ' '))
            value.pop_back();
        if (value.size() < 2 || value.front() != '"' || value.back() != '"')
            return {};
        value = value.substr(1, value.size() - 2);
        if (value.rfind(kHomeVariable, 0) == 0)
            return home + value.substr(std::char_traits<char>::length(kHomeVariable));
        return value.empty() || value.front() != '/' ? std::string() : value;
    }
    return {};
}

}  // namespace

std::string writableFolderFor(const LocationFacts& facts) {
    if (facts.ExecutableDirWritable && !facts.Installed)
        return facts.ExecutableDir;
    return configHome(facts.XdgConfigHome, facts.Home) + kProgramFolder;
}

std::string resultsFolderFor(const std::string& home, const std::string& userDirsText) {
    std::string documents = documentsDir(home, userDirsText);
    // A documents folder that is the home folder itself (desktops without one) still gets a
    // folder of its own.
    if (documents.empty())
        documents = withSlash(home) + "Documents";
    return withSlash(documents) + kResultsFolder;
}

std::string dataFolderFor(const std::string& xdgDataHome, const std::string& home) {
    if (!xdgDataHome.empty() && xdgDataHome.front() == '/')
        return withSlash(xdgDataHome) + kProgramFolder;
    if (home.empty() || home.front() != '/')
        return {};
    return withSlash(home) + ".local/share/" + kProgramFolder;
}

LocationFacts currentLocationFacts() {
    LocationFacts facts;
    facts.ExecutableDir = executableDir();
    facts.ExecutableDirWritable = access(facts.ExecutableDir.c_str(), W_OK) == 0;
    facts.Installed = fileExists(facts.ExecutableDir + kInstalledData);
    facts.XdgConfigHome = environment("XDG_CONFIG_HOME");
    facts.Home = environment("HOME");
    return facts;
}

std::string writableFolder() {
    const std::string folder = writableFolderFor(currentLocationFacts());
    makeFolders(folder);
    return folder;
}

std::string dataFolder() {
    const std::string folder = dataFolderFor(environment("XDG_DATA_HOME"), environment("HOME"));
    if (folder.empty() || !makeFolders(folder))
        return {};
    return folder;
}

std::string installedDataFolder() {
    return executableDir() + kInstalledData;
}

std::string documentsResultsFolder() {
    const std::string home = environment("HOME");
    std::string text;
    readRegularFile(configHome(environment("XDG_CONFIG_HOME"), home) + "user-dirs.dirs",
                    kUserDirsLimit, text);
    const std::string folder = resultsFolderFor(home, text);
    makeFolders(folder);
    return folder;
}

bool makeFolders(const std::string& path) {
    std::error_code error;
    std::filesystem::create_directories(path, error);
    return std::filesystem::is_directory(path, error);
}

}  // namespace platform
