// The window program's options, read before any display is needed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Profile.h"
#include "ui/CommandLine.h"
#include "ui/DisplayCheck.h"

namespace {

// Runs the option parser, the display check and the title and usage texts on literal inputs,
// without making a QApplication. parse puts a program name in front of the given arguments, and
// the WindowOptions it returns holds the values found as well as, in Error, the sentence for a
// refused one. Refusals are compared as whole sentences, so a change of wording has to be made
// here too.
WindowOptions parse(std::initializer_list<const char*> arguments) {
    std::vector<const char*> argv{"quorinmet"};
    argv.insert(argv.end(), arguments);
    return parseWindowOptions(static_cast<int>(argv.size()), argv.data());
}

TEST(WindowOptions, OursAreFoundAmongQtsOwn) {
    EXPECT_FALSE(parse({}).Help);
    EXPECT_TRUE(parse({"--help"}).Help);
    // The parser has to pass over Qt's option and its value and still find -h behind them.
    EXPECT_TRUE(parse({"-platform", "offscreen", "-h"}).Help);
    EXPECT_TRUE(parse({"--version"}).Version);
    const WindowOptions desktop = parse({"--results-in-documents", "-style", "fusion"});
    EXPECT_TRUE(desktop.ResultsInDocuments);
    EXPECT_FALSE(desktop.Help || desktop.Version);
    EXPECT_FALSE(parse({"--helper"}).Help) << "only whole options count";
}

TEST(WindowOptions, ProfileAndLogLevelTakeAValueEitherWay) {
    const WindowOptions spaced = parse({"--profile", "lab-2", "--log-level", "trace"});
    EXPECT_EQ(spaced.Profile, "lab-2");
    EXPECT_EQ(spaced.LogLevel, platform::LogLevel::Trace);
    EXPECT_EQ(spaced.Error, "");
    const WindowOptions joined =
        parse({"-platform", "offscreen", "--profile=b", "--log-level=off"});
    EXPECT_EQ(joined.Profile, "b");
    EXPECT_EQ(joined.LogLevel, platform::LogLevel::Off);
    const WindowOptions plain = parse({"--results-in-documents"});
    EXPECT_EQ(plain.Profile, "") << "no profile: the files of old";
    EXPECT_EQ(plain.LogLevel, platform::LogLevel::Info);
    EXPECT_EQ(parse({"--profiles", "x"}).Profile, "") << "only whole options count";
}

TEST(WindowOptions, ARefusedValueIsASentenceNamingTheOptionAndTheRule) {
    const std::string rule =
        "--profile: a profile name is 1 to 64 letters, digits, '-', '_' or '.', not starting "
        "with '.'";
    // One letter over the limit of 64 that the rule names. The case below keeps only its c_str(),
    // so this string must outlive the list.
    const std::string tooLong(65, 'a');
    struct Case {
        std::vector<const char*> Arguments;
        std::string Error;
    };
    // An empty value still counts as given: "--profile" followed by "" breaks the name rule, while
    // "--profile" as the last argument gets the "needs a value" sentence. In the last case the
    // valid profile before it does not hide the error of --log-level.
    const std::vector<Case> cases = {
        {{"--profile", ""}, rule},
        {{"--profile", ".."}, rule},
        {{"--profile=a/b"}, rule},
        {{"--profile", tooLong.c_str()}, rule},
        {{"--profile", "\xff\xfe"}, rule},
        {{"--profile"}, "--profile needs a value"},
        {{"--log-level", "loud"},
         "--log-level: \"loud\" is not a log level: use off, error, warning, info, debug or "
         "trace"},
        {{"--log-level="},
         "--log-level: \"\" is not a log level: use off, error, warning, info, debug or trace"},
        {{"--profile", "ok", "--log-level"}, "--log-level needs a value"},
    };
    for (const Case& c : cases) {
        // Built by hand because parse takes an initializer_list, which cannot be made from a
        // case's vector.
        std::vector<const char*> argv{"quorinmet"};
        argv.insert(argv.end(), c.Arguments.begin(), c.Arguments.end());
        EXPECT_EQ(parseWindowOptions(static_cast<int>(argv.size()), argv.data()).Error, c.Error)
            << c.Arguments[0];
    }
}

TEST(WindowOptions, QtsPlatformIsTakenWithOneDashOrTwo) {
    EXPECT_EQ(parse({}).Platform, "");
    EXPECT_EQ(parse({"-platform", "offscreen"}).Platform, "offscreen");
    // xcb is used up as the value, and the --help after it is still read as an option, as the next
    // line checks.
    EXPECT_EQ(parse({"--platform", "xcb", "--help"}).Platform, "xcb");
    EXPECT_TRUE(parse({"--platform", "xcb", "--help"}).Help);
    EXPECT_EQ(parse({"-platform"}).Platform, "") << "left to Qt, which refuses it";
}

TEST(DisplayCheck, OnlyADisplayServerPlatformWithoutADisplayIsRefused) {
    const std::string refused =
        "no display: the window needs a graphical session (DISPLAY or WAYLAND_DISPLAY); "
        "quorinmet-cli works without one";
    struct Case {
        const char* Platform;
        const char* Display;
        const char* WaylandDisplay;
        bool Refused;
    };
    // The platform may be a list parted by semicolons: "wayland;xcb" is refused because both need
    // a display server, while "wayland;offscreen" passes since one entry does without. What
    // follows a colon does not count, so "xcb:nodnd" is refused like "xcb". An empty platform is
    // treated as needing a display, an empty variable is the same as an unset one, and either
    // variable is enough, even WAYLAND_DISPLAY alone for xcb.
    const std::vector<Case> cases = {
        {"", nullptr, nullptr, true},
        {"", "", "", true},
        {"xcb", nullptr, nullptr, true},
        {"wayland;xcb", nullptr, nullptr, true},
        {"wayland-egl", nullptr, nullptr, true},
        {"xcb:nodnd", nullptr, nullptr, true},
        {"", ":0", nullptr, false},
        {"", nullptr, "wayland-0", false},
        {"xcb", nullptr, "wayland-0", false},
        {"offscreen", nullptr, nullptr, false},
        {"vnc:size=800x600", nullptr, nullptr, false},
        {"wayland;offscreen", nullptr, nullptr, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(missingDisplayProblem(c.Platform, c.Display, c.WaylandDisplay),
                  c.Refused ? refused : "")
            << "platform \"" << c.Platform << "\" DISPLAY " << (c.Display ? c.Display : "unset");
}

TEST(WindowOptions, TheTitleNamesTheProfileAndStaysAsItWasWithoutOne) {
    // Needs platform::ProfileName to be empty when the test starts; titleWithProfile reads that
    // program-wide name at each call.
    EXPECT_EQ(titleWithProfile("QuorinMet"), "QuorinMet");
    platform::ProfileName = "lab-2";
    EXPECT_EQ(titleWithProfile("QuorinMet"), "QuorinMet - lab-2");
    EXPECT_EQ(titleWithProfile("QuorinMet Plot"), "QuorinMet Plot - lab-2");
}

TEST(WindowOptions, UsageNamesTheVersionAndEveryOption) {
    const std::string usage = windowUsage("9.8.7");
    // With position 0, rfind can match only at the very start, so this checks that the usage
    // begins with the name and the version passed in.
    EXPECT_EQ(usage.rfind("QuorinMet 9.8.7,", 0), 0u);
    for (const char* option :
         {"--results-in-documents", "--help", "--version", "--profile", "--log-level"})
        EXPECT_NE(usage.find(option), std::string::npos) << option;
}

}  // namespace
