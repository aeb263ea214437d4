// Where the program keeps its own files: beside the executable (a portable installation) or
// in the user's configuration folder, and the results folder in the user's documents.
#pragma once

#include <string>

namespace platform {

// What the choice of the writable folder depends on, gathered from the running system.
struct LocationFacts {
    std::string ExecutableDir;  // with a trailing "/"
    bool ExecutableDirWritable = false;
    // The executable sits in an installed layout: <prefix>/bin beside <prefix>/share/quorinmet.
    bool Installed = false;
    std::string XdgConfigHome;  // $XDG_CONFIG_HOME, may be empty
    std::string Home;           // $HOME, may be empty
    std::string Profile;        // the profile's name; empty: none
};

// The folder for the settings file, the default data set file and ports/, with a trailing
// "/": the executable's folder when it is writable and not an installed layout, else
// $XDG_CONFIG_HOME/quorinmet/ (~/.config/quorinmet/ when unset or not absolute). Empty when
// neither variable is an absolute path: never a folder at the root of the file system. A
// profile's folder is profiles/<name>/ inside it.
std::string writableFolderFor(const LocationFacts& facts);

// Why writableFolderFor has no folder, naming the variables that are missing; empty when it
// has one.
std::string writableFolderProblemFor(const LocationFacts& facts);

// The results folder in the documents folder: XDG_DOCUMENTS_DIR of the user-dirs.dirs text
// ("$HOME/..." or an absolute path) or else ~/Documents, followed by "QuorinMet/". Empty when
// neither that text nor an absolute home names a folder. A profile's results go to <name>/
// inside it.
std::string resultsFolderFor(const std::string& home, const std::string& userDirsText,
                             const std::string& profile = {});

// The program's data folder with a trailing "/": $XDG_DATA_HOME/quorinmet/, else
// ~/.local/share/quorinmet/; empty when neither an absolute XDG_DATA_HOME nor an absolute home
// is known (never a folder at the root of the file system). A profile's is profiles/<name>/
// inside it.
std::string dataFolderFor(const std::string& xdgDataHome, const std::string& home,
                          const std::string& profile = {});

// The program's state folder (its log) with a trailing "/": $XDG_STATE_HOME/quorinmet/, else
// ~/.local/state/quorinmet/, a profile's profiles/<name>/ inside it; empty as dataFolderFor.
std::string stateFolderFor(const std::string& xdgStateHome, const std::string& home,
                           const std::string& profile = {});

// The facts of the running program, its profile (platform/Profile.h) among them.
LocationFacts currentLocationFacts();

// writableFolderFor the running program; the folder is created when missing. Empty when there
// is none (writableFolderProblem says why): a front end checks that before it starts.
std::string writableFolder();

// writableFolderProblemFor the running program.
std::string writableFolderProblem();

// dataFolderFor the user and the profile; created when missing. Empty when there is none or it
// cannot be made.
std::string dataFolder();

// stateFolderFor the user and the profile, created when missing; empty with problem saying why
// (no home, or the folder cannot be made: a file in its place, a loop of links, read-only).
std::string stateFolder(std::string& problem);

// The installed data folder <prefix>/share/quorinmet/ beside the executable's bin folder.
std::string installedDataFolder();

// resultsFolderFor the user and the profile, from $XDG_CONFIG_HOME/user-dirs.dirs; created when
// missing.
// problem is empty when the folder is there, else it says why not (no home, not created).
std::string documentsResultsFolder(std::string& problem);

// Creates the folder and its missing parents; true when it exists afterwards.
bool makeFolders(const std::string& path);

}  // namespace platform
