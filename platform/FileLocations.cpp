// The writable folder and the results folder by the environment and the executable's place.
#include "platform/FileLocations.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "platform/ExecutablePath.h"
#include "platform/FileFailure.h"
#include "platform/Profile.h"
#include "platform/RegularFile.h"

namespace platform {

namespace {

// Chooses the program's folders in two layers. The functions ending in "For" work out a path from
// the strings they are given and never touch the file system; the others feed them the
// environment, the executable's folder and ProfileName, and may then create the folder. Paths are
// joined by plain concatenation, so each folder handed on has to end in "/". An empty string means
// that no folder could be chosen, and relative values of the variables count as unset throughout.
constexpr const char* kProgramFolder = "quorinmet/";
constexpr const char* kInstalledData = "../share/quorinmet/";
constexpr const char* kResultsFolder = "QuorinMet/";
constexpr const char* kDocumentsKey = "XDG_DOCUMENTS_DIR=";
constexpr size_t kUserDirsLimit = 65536;
constexpr const char* kHomeVariable = "$HOME";

// An empty path would become "/", the root, so the callers here first make sure that they have a
// path.
std::string withSlash(std::string path) {
    if (path.empty() || path.back() != '/')
        path += '/';
    return path;
}

// getenv gives null for an unset variable; unset and empty become the same here, and unusable
// later calls both "not set".
std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// The profile's part of a folder: "profiles/<name>/", or nothing without a profile.
std::string profilePart(const std::string& profile) {
    return profile.empty() ? std::string() : "profiles/" + profile + "/";
}

// <base>/quorinmet/ with the profile's part under the absolute variable, else under the home's
// fallback; empty when neither is absolute.
std::string userFolder(const std::string& variable, const std::string& home,
                       const char* homeFallback, const std::string& profile);

// Relative values of the folder variables are to be ignored, as if unset.
bool isAbsolute(const std::string& path) {
    return !path.empty() && path.front() == '/';
}

// The user's configuration folder; empty when neither variable names one, so that nothing
// lands at the root of the file system.
std::string configHome(const std::string& xdgConfigHome, const std::string& home) {
    if (isAbsolute(xdgConfigHome))
        return withSlash(xdgConfigHome);
    if (isAbsolute(home))
        return withSlash(home) + ".config/";
    return {};
}

// "HOME is not set" or "HOME (x) is not an absolute path".
std::string unusable(const char* name, const std::string& value) {
    if (value.empty())
        return std::string(name) + " is not set";
    return std::string(name) + " (" + value + ") is not an absolute path";
}

// The value of XDG_DOCUMENTS_DIR="..." with $HOME put in, or empty (also for "$HOME/..." when
// home is not absolute).
std::string documentsDir(const std::string& home, const std::string& userDirsText) {
    std::istringstream lines(userDirsText);
    std::string line;
    while (std::getline(lines, line)) {
        // The key must start the line, so a commented or indented entry is passed over.
        if (line.rfind(kDocumentsKey, 0) != 0)
            continue;
        std::string value = line.substr(std::char_traits<char>::length(kDocumentsKey));
        // getline stops at LF only and leaves the CR of a CR LF line in place.
        while (!value.empty() && (value.back() == '\r' || value.back() == ' '))
            value.pop_back();
        // The size test keeps a lone quote from counting as both ends, which would make size() - 2
        // wrap around below. The first line with the key decides: a malformed one ends the search,
        // and resultsFolderFor falls back to the home.
        if (value.size() < 2 || value.front() != '"' || value.back() != '"')
            return {};
        value = value.substr(1, value.size() - 2);
        // With home "/home/u", "$HOME/Docs" gives "/home/u" + "/Docs"; the slash comes from the
        // value itself.
        if (value.rfind(kHomeVariable, 0) == 0)
            return isAbsolute(home)
                       ? home + value.substr(std::char_traits<char>::length(kHomeVariable))
                       : std::string();
        return isAbsolute(value) ? value : std::string();
    }
    return {};
}

std::string userFolder(const std::string& variable, const std::string& home,
                       const char* homeFallback, const std::string& profile) {
    // The variable wins over the home: "/x" with profile "p" gives "/x/quorinmet/profiles/p/", and
    // the home is then not looked at.
    if (isAbsolute(variable))
        return withSlash(variable) + kProgramFolder + profilePart(profile);
    if (!isAbsolute(home))
        return {};
    return withSlash(home) + homeFallback + kProgramFolder + profilePart(profile);
}

}  // namespace

std::string writableFolderFor(const LocationFacts& facts) {
    // Both conditions count: an installed program uses the configuration folder even when the
    // user, such as root, may write beside the executable.
    if (facts.ExecutableDirWritable && !facts.Installed)
        return facts.ExecutableDir + profilePart(facts.Profile);
    const std::string config = configHome(facts.XdgConfigHome, facts.Home);
    return config.empty() ? std::string() : config + kProgramFolder + profilePart(facts.Profile);
}

std::string writableFolderProblemFor(const LocationFacts& facts) {
    // Asking the chooser itself keeps the message and the choice from disagreeing.
    if (!writableFolderFor(facts).empty())
        return {};
    // Here neither variable is an absolute path, and the program's own folder is installed or not
    // writable. When it is both, the message names the installation.
    return "no folder for the settings: " + unusable("XDG_CONFIG_HOME", facts.XdgConfigHome) +
           " and " + unusable("HOME", facts.Home) + " (the program's own folder " +
           facts.ExecutableDir + (facts.Installed ? " is an installed one)" : " is read-only)");
}

std::string resultsFolderFor(const std::string& home, const std::string& userDirsText,
                             const std::string& profile) {
    std::string documents = documentsDir(home, userDirsText);
    // A documents folder that is the home folder itself (desktops without one) still gets a
    // folder of its own.
    if (documents.empty() && isAbsolute(home))
        documents = withSlash(home) + "Documents";
    if (documents.empty())
        return {};
    // The profile's name follows directly, without the "profiles/" of the other folders:
    // "/home/u/Documents" with "p" gives "/home/u/Documents/QuorinMet/p/".
    return withSlash(documents) + kResultsFolder + (profile.empty() ? "" : profile + "/");
}

std::string dataFolderFor(const std::string& xdgDataHome, const std::string& home,
                          const std::string& profile) {
    return userFolder(xdgDataHome, home, ".local/share/", profile);
}

std::string stateFolderFor(const std::string& xdgStateHome, const std::string& home,
                           const std::string& profile) {
    return userFolder(xdgStateHome, home, ".local/state/", profile);
}

LocationFacts currentLocationFacts() {
    LocationFacts facts;
    facts.ExecutableDir = executableDir();
    facts.ExecutableDirWritable = access(facts.ExecutableDir.c_str(), W_OK) == 0;
    // The slash at the end of kInstalledData makes stat refuse a plain file of that name, so only
    // a folder marks an installation.
    facts.Installed = fileExists(facts.ExecutableDir + kInstalledData);
    facts.XdgConfigHome = environment("XDG_CONFIG_HOME");
    facts.Home = environment("HOME");
    facts.Profile = ProfileName;
    return facts;
}

std::string writableFolder() {
    const std::string folder = writableFolderFor(currentLocationFacts());
    // Unlike in dataFolder, the path comes back even when making it failed; empty means only that
    // none was chosen.
    if (!folder.empty())
        makeFolders(folder);
    return folder;
}

std::string writableFolderProblem() {
    return writableFolderProblemFor(currentLocationFacts());
}

std::string dataFolder() {
    const std::string folder =
        dataFolderFor(environment("XDG_DATA_HOME"), environment("HOME"), ProfileName);
    if (folder.empty() || !makeFolders(folder))
        return {};
    return folder;
}

std::string stateFolder(std::string& problem) {
    const std::string home = environment("HOME");
    const std::string xdgStateHome = environment("XDG_STATE_HOME");
    const std::string folder = stateFolderFor(xdgStateHome, home, ProfileName);
    if (folder.empty()) {
        problem = "no state folder: " + unusable("XDG_STATE_HOME", xdgStateHome) + " and " +
                  unusable("HOME", home);
        return {};
    }
    std::error_code error;
    // The is_directory call below has an error code of its own, since sharing this one would
    // overwrite the reason that the message needs.
    std::filesystem::create_directories(folder, error);
    std::error_code looked;
    if (!std::filesystem::is_directory(folder, looked)) {
        // create_directories says nothing when a file stands where the last folder belongs.
        const int reason = error ? error.value() : EEXIST;
        problem = "cannot make the folder " + folder + " (" +
                  fileReason(FileFailure::system(reason)) + ")";
        return {};
    }
    problem.clear();
    return folder;
}

std::string installedDataFolder() {
    // The ".." stays in the path, as in "/opt/bin/../share/quorinmet/", and nothing checks here
    // that the folder exists.
    return executableDir() + kInstalledData;
}

std::string documentsResultsFolder(std::string& problem) {
    const std::string home = environment("HOME");
    const std::string config = configHome(environment("XDG_CONFIG_HOME"), home);
    std::string text;
    // The result is not checked: when the text names no documents folder, resultsFolderFor takes
    // Documents under the home.
    if (!config.empty())
        readRegularFile(config + "user-dirs.dirs", kUserDirsLimit, text);
    const std::string folder = resultsFolderFor(home, text, ProfileName);
    if (folder.empty())
        problem = "no documents folder for the results: " + unusable("HOME", home) +
                  " and no absolute XDG_DOCUMENTS_DIR is configured";
    else if (!makeFolders(folder))
        problem = "cannot create the results folder " + folder;
    else
        problem.clear();
    // The path is returned even when it could not be made, so a caller has to test problem and not
    // the path.
    return folder;
}

bool makeFolders(const std::string& path) {
    std::error_code error;
    std::filesystem::create_directories(path, error);
    // This answer alone counts, and it overwrites error: a folder that was already there is a
    // success, a file in its place is not.
    return std::filesystem::is_directory(path, error);
}

}  // namespace platform
