// The folder rule: portable beside a writable executable, else the user's configuration
// folder; the results folder in the documents folder the desktop names.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/FileLocations.h"
#include "tests/platform/TempFolder.h"

namespace {

// Checks which folders the program picks for settings, results, data and state, and the reason it
// gives when there is none. Most tests hand the rule its facts as plain values, so neither the
// user's environment nor the disk plays a part, and tables of cases drive them. The tests on the
// WithoutHome fixture call the functions that read the real environment, which it clears first and
// restores afterwards. In both kinds an empty folder means that none was found, and no fallback
// may land at the root of the file system.
struct WritableCase {
    const char* Name;
    bool Writable;
    bool Installed;
    const char* XdgConfigHome;
    const char* Expected;
    // Home and Problem come last with defaults, so a row names them only when it is about a
    // missing or relative home.
    const char* Home = "/home/ann";
    const char* Problem = "";  // what writableFolderProblemFor says
};

class WritableFolder : public testing::TestWithParam<WritableCase> {};

TEST_P(WritableFolder, FollowsTheRule) {
    const WritableCase& c = GetParam();
    platform::LocationFacts facts;
    facts.ExecutableDir = "/opt/qm/bin/";
    facts.ExecutableDirWritable = c.Writable;
    facts.Installed = c.Installed;
    facts.XdgConfigHome = c.XdgConfigHome;
    facts.Home = c.Home;
    // Folder and reason are checked together: a row that finds a folder must leave the reason
    // empty, and a row without one must explain why.
    EXPECT_EQ(platform::writableFolderFor(facts), c.Expected);
    EXPECT_EQ(platform::writableFolderProblemFor(facts), c.Problem);
}

// The rows fix the order of choice: the executable's own folder if it is writable and not an
// installed one, then an absolute XDG_CONFIG_HOME, then .config under an absolute HOME.
// PortableWithoutHome shows that the first choice needs no home at all. When all fail, the reason
// gives each cause in turn, and RelativeHomeAndXdg shows that it quotes the values it turned down.
INSTANTIATE_TEST_SUITE_P(
    Cases, WritableFolder,
    testing::Values(
        WritableCase{"PortableBesideAWritableExecutable", true, false, "", "/opt/qm/bin/"},
        WritableCase{"ReadOnlyGoesToDotConfig", false, false, "", "/home/ann/.config/quorinmet/"},
        WritableCase{"XdgConfigHomeWins", false, false, "/cfg", "/cfg/quorinmet/"},
        WritableCase{"XdgConfigHomeWithSlash", false, false, "/cfg/", "/cfg/quorinmet/"},
        // A relative XDG_CONFIG_HOME is invalid and ignored.
        WritableCase{"RelativeXdgIgnored", false, false, "cfg", "/home/ann/.config/quorinmet/"},
        // Root can write /usr/bin: an installed layout must still not fill it with our files.
        WritableCase{"InstalledEvenWhenWritable", true, true, "", "/home/ann/.config/quorinmet/"},
        // Without a home nothing is made at the root of the file system: the reason instead.
        WritableCase{"NoHome", false, false, "", "", "",
                     "no folder for the settings: XDG_CONFIG_HOME is not set and HOME is not "
                     "set (the program's own folder /opt/qm/bin/ is read-only)"},
        WritableCase{"RelativeHomeAndXdg", true, true, "cfg", "", "ann",
                     "no folder for the settings: XDG_CONFIG_HOME (cfg) is not an absolute path "
                     "and HOME (ann) is not an absolute path (the program's own folder "
                     "/opt/qm/bin/ is an installed one)"},
        WritableCase{"XdgWithoutHome", false, false, "/cfg", "/cfg/quorinmet/", ""},
        WritableCase{"PortableWithoutHome", true, false, "", "/opt/qm/bin/", ""}),
    [](const testing::TestParamInfo<WritableCase>& info) { return info.param.Name; });

// UserDirs is the text of the desktop's user-dirs file, not its path, so no such file has to exist
// for these cases.
struct ResultsCase {
    const char* Name;
    const char* UserDirs;
    const char* Expected;
    const char* Home = "/home/ann";
};

class ResultsFolder : public testing::TestWithParam<ResultsCase> {};

TEST_P(ResultsFolder, FollowsTheDesktopsDocumentsFolder) {
    EXPECT_EQ(platform::resultsFolderFor(GetParam().Home, GetParam().UserDirs),
              GetParam().Expected);
}

// Only a quoted value counts, and it must be absolute or start with $HOME; otherwise Documents
// under the home is used. The Absolute row ends in a carriage return and line feed, which must not
// become part of the path, and HomeItself shows that the slash after $HOME is not doubled.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResultsFolder,
    testing::Values(
        ResultsCase{"NoUserDirsFile", "", "/home/ann/Documents/QuorinMet/"},
        ResultsCase{"Localised",
                    "# comment\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
                    "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n",
                    "/home/ann/Dokumente/QuorinMet/"},
        ResultsCase{"Absolute", "XDG_DOCUMENTS_DIR=\"/data/docs\"\r\n", "/data/docs/QuorinMet/"},
        ResultsCase{"HomeItself", "XDG_DOCUMENTS_DIR=\"$HOME/\"\n", "/home/ann/QuorinMet/"},
        ResultsCase{"UnquotedIgnored", "XDG_DOCUMENTS_DIR=$HOME/x\n",
                    "/home/ann/Documents/QuorinMet/"},
        ResultsCase{"RelativeIgnored", "XDG_DOCUMENTS_DIR=\"docs\"\n",
                    "/home/ann/Documents/QuorinMet/"},
        // Without a home: an absolute documents folder still counts, nothing else does.
        ResultsCase{"NoHome", "", "", ""},
        ResultsCase{"NoHomeForTheVariable", "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n", "", ""},
        ResultsCase{"NoHomeAbsolute", "XDG_DOCUMENTS_DIR=\"/data/docs\"\n", "/data/docs/QuorinMet/",
                    ""},
        ResultsCase{"RelativeHome", "", "", "ann"}),
    [](const testing::TestParamInfo<ResultsCase>& info) { return info.param.Name; });

// The environment variables of the user's folders, put back as they were.
class WithoutHome : public testing::Test {
protected:
    void SetUp() override {
        for (const char* name : kNames) {
            const char* value = std::getenv(name);
            // The value is copied into a string before unsetenv, because the pointer from getenv
            // need not stay valid once the environment changes.
            Saved.emplace_back(name,
                               value != nullptr ? std::optional<std::string>(value) : std::nullopt);
            unsetenv(name);
        }
    }
    void TearDown() override {
        for (const auto& [name, value] : Saved) {
            // A variable that was not set is removed again rather than set to an empty text, since
            // the two are different states for whatever runs later in this process. This also
            // undoes the XDG_STATE_HOME that a test sets itself.
            if (value)
                setenv(name, value->c_str(), 1);
            else
                unsetenv(name);
        }
    }

private:
    static constexpr const char* kNames[] = {"HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME"};
    // The names are string literals, so keeping bare pointers to them is fine for as long as the
    // program runs.
    std::vector<std::pair<const char*, std::optional<std::string>>> Saved;
};

TEST_F(WithoutHome, TheDocumentsFolderIsAReasonNotAFolderAtTheRoot) {
    std::string problem;
    // The empty folder alone would not tell the user why, so the reason is handed back through the
    // parameter.
    EXPECT_EQ(platform::documentsResultsFolder(problem), "");
    EXPECT_EQ(problem,
              "no documents folder for the results: HOME is not set and no absolute "
              "XDG_DOCUMENTS_DIR is configured");
}

// A profile's files lie in a folder of their own inside each of the program's folders, so two
// instruments never share a settings file, a lock, ports/, journals or a log.
TEST(ProfileFolders, EachOfTheProgramsFoldersHasTheProfilesOwnInside) {
    platform::LocationFacts facts;
    facts.ExecutableDir = "/opt/qm/bin/";
    facts.Home = "/home/ann";
    facts.Profile = "lab-2";
    facts.ExecutableDirWritable = true;
    EXPECT_EQ(platform::writableFolderFor(facts), "/opt/qm/bin/profiles/lab-2/");
    // The same facts lose one choice at a time: first the writable folder, then the home. The
    // profile's part must follow whichever folder is chosen.
    facts.ExecutableDirWritable = false;
    EXPECT_EQ(platform::writableFolderFor(facts), "/home/ann/.config/quorinmet/profiles/lab-2/");
    // With no base folder left the result has to be empty; adding the profile to nothing would
    // give a path of its own.
    facts.Home.clear();
    EXPECT_EQ(platform::writableFolderFor(facts), "") << "never a folder at the root";

    // In the results folder the profile lies directly inside, without the "profiles" level that
    // the settings, data and state folders have.
    EXPECT_EQ(platform::resultsFolderFor("/home/ann", "", "lab-2"),
              "/home/ann/Documents/QuorinMet/lab-2/");
    EXPECT_EQ(platform::resultsFolderFor("", "", "lab-2"), "");
    EXPECT_EQ(platform::dataFolderFor("", "/home/ann", "lab-2"),
              "/home/ann/.local/share/quorinmet/profiles/lab-2/");
    // Without a profile nothing is added, and the absolute folder passed first wins over the home.
    EXPECT_EQ(platform::dataFolderFor("/data", "/home/ann"), "/data/quorinmet/");
}

struct StateCase {
    const char* Name;
    const char* XdgStateHome;
    const char* Home;
    const char* Profile;
    const char* Expected;
};

class StateFolder : public testing::TestWithParam<StateCase> {};

TEST_P(StateFolder, FollowsTheXdgRule) {
    const StateCase& c = GetParam();
    EXPECT_EQ(platform::stateFolderFor(c.XdgStateHome, c.Home, c.Profile), c.Expected);
}

// The rule is that of the settings folder without the portable choice: an absolute XDG_STATE_HOME,
// else .local/state under the home. The slash ending "/st/" is not doubled, and a relative home
// gives no folder even when a profile is named.
INSTANTIATE_TEST_SUITE_P(
    Cases, StateFolder,
    testing::Values(
        StateCase{"DefaultUnderHome", "", "/home/ann", "", "/home/ann/.local/state/quorinmet/"},
        StateCase{"XdgStateHomeWins", "/st/", "/home/ann", "", "/st/quorinmet/"},
        StateCase{"RelativeXdgIgnored", "st", "/home/ann", "", "/home/ann/.local/state/quorinmet/"},
        StateCase{"Profile", "/st", "/home/ann", "lab", "/st/quorinmet/profiles/lab/"},
        StateCase{"NoHome", "", "", "", ""}, StateCase{"RelativeHome", "", "ann", "lab", ""}),
    [](const testing::TestParamInfo<StateCase>& info) { return info.param.Name; });

TEST_F(WithoutHome, TheStateFolderIsAReasonNotAFolderAtTheRoot) {
    std::string problem;
    EXPECT_EQ(platform::stateFolder(problem), "");
    EXPECT_EQ(problem, "no state folder: XDG_STATE_HOME is not set and HOME is not set");
}

// What stands where the state folder belongs: the reason names the folder.
TEST_F(WithoutHome, AStateFolderThatCannotBeMadeIsAReason) {
    TempFolder folder;
    // Has to be an absolute path, since a relative one would be ignored and, with no HOME, the
    // test would meet a different reason.
    setenv("XDG_STATE_HOME", folder.Path.c_str(), 1);
    const std::string state = folder.file("quorinmet/");
    // Make puts the obstacle in place and Reason is the system's own text for the error that
    // follows.
    struct Case {
        const char* Name;
        std::function<void()> Make;
        const char* Reason;
    };
    const std::vector<Case> cases = {
        {"a file", [&] { writeBytes(folder.file("quorinmet"), "x"); }, "(File exists)"},
        {"a loop of links",
         [&] {
             // The link points to itself, so following it never arrives anywhere and the system
             // gives up with its error for too many links.
             std::filesystem::create_symlink(folder.file("quorinmet"), folder.file("quorinmet"));
         },
         "(Too many levels of symbolic links)"},
    };
    for (const Case& c : cases) {
        // Clears the obstacle of the round before; in the first round nothing is there, which
        // remove accepts. It deletes a link itself and does not follow it, so the loop can be
        // removed too.
        std::filesystem::remove(folder.file("quorinmet"));
        c.Make();
        std::string problem;
        EXPECT_EQ(platform::stateFolder(problem), "") << c.Name;
        EXPECT_EQ(problem, "cannot make the folder " + state + " " + c.Reason) << c.Name;
    }
    std::filesystem::remove(folder.file("quorinmet"));
    // Starts with old text to show that success empties the reason, so a caller may reuse the same
    // string.
    std::string problem = "stale";
    EXPECT_EQ(platform::stateFolder(problem), state);
    EXPECT_EQ(problem, "");
}

TEST(MakeFolders, CreatesMissingParentsAndAcceptsAnExistingFolder) {
    TempFolder folder;
    const std::string deep = folder.file("a/b/c/");
    EXPECT_TRUE(platform::makeFolders(deep));
    // The second call finds every folder already there and must still report success.
    EXPECT_TRUE(platform::makeFolders(deep));
    writeBytes(folder.file("plain"), "x");
    // "plain" is a file, so no folder can be made beneath it.
    EXPECT_FALSE(platform::makeFolders(folder.file("plain/sub")));
}

// Depends on where the test program lies: its folder must be writable and not look installed, as
// in a build tree. The last check also needs a run without a profile, which would add its own
// folder to the path.
TEST(CurrentLocationFacts, TheTestsRunPortableFromTheBuildTree) {
    const platform::LocationFacts facts = platform::currentLocationFacts();
    EXPECT_TRUE(facts.ExecutableDirWritable);
    EXPECT_FALSE(facts.Installed);
    EXPECT_EQ(platform::writableFolder(), facts.ExecutableDir);
}

}  // namespace
