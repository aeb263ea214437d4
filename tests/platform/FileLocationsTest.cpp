// The folder rule: portable beside a writable executable, else the user's configuration
// folder; the results folder in the documents folder the desktop names.
#include <gtest/gtest.h>

#include "platform/FileLocations.h"
#include "tests/platform/TempFolder.h"

namespace {

struct WritableCase {
    const char* Name;
    bool Writable;
    bool Installed;
    const char* XdgConfigHome;
    const char* Expected;
};

class WritableFolder : public testing::TestWithParam<WritableCase> {};

TEST_P(WritableFolder, FollowsTheRule) {
    const WritableCase& c = GetParam();
    platform::LocationFacts facts;
    facts.ExecutableDir = "/opt/qm/bin/";
    facts.ExecutableDirWritable = c.Writable;
    facts.Installed = c.Installed;
    facts.XdgConfigHome = c.XdgConfigHome;
    facts.Home = "/home/ann";
    EXPECT_EQ(platform::writableFolderFor(facts), c.Expected);
}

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
        WritableCase{"InstalledEvenWhenWritable", true, true, "", "/home/ann/.config/quorinmet/"}),
    [](const testing::TestParamInfo<WritableCase>& info) { return info.param.Name; });

struct ResultsCase {
    const char* Name;
    const char* UserDirs;
    const char* Expected;
};

class ResultsFolder : public testing::TestWithParam<ResultsCase> {};

TEST_P(ResultsFolder, FollowsTheDesktopsDocumentsFolder) {
    EXPECT_EQ(platform::resultsFolderFor("/home/ann", GetParam().UserDirs), GetParam().Expected);
}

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
                    "/home/ann/Documents/QuorinMet/"}),
    [](const testing::TestParamInfo<ResultsCase>& info) { return info.param.Name; });

TEST(MakeFolders, CreatesMissingParentsAndAcceptsAnExistingFolder) {
    TempFolder folder;
    const std::string deep = folder.file("a/b/c/");
    EXPECT_TRUE(platform::makeFolders(deep));
    EXPECT_TRUE(platform::makeFolders(deep));
    writeBytes(folder.file("plain"), "x");
    EXPECT_FALSE(platform::makeFolders(folder.file("plain/sub")));
}

TEST(CurrentLocationFacts, TheTestsRunPortableFromTheBuildTree) {
    const platform::LocationFacts facts = platform::currentLocationFacts();
    EXPECT_TRUE(facts.ExecutableDirWritable);
    EXPECT_FALSE(facts.Installed);
    EXPECT_EQ(platform::writableFolder(), facts.ExecutableDir);
}

}  // namespace
