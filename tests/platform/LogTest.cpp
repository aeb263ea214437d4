// The log's levels, the profile name rule, and the rotating log file with what may stand where
// it belongs.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/Log.h"
#include "platform/LogFile.h"
#include "platform/Profile.h"
#include "tests/platform/FileSizeLimit.h"
#include "tests/platform/TempFolder.h"

namespace {

using platform::LogLevel;

TEST(LogLevelWords, EachLevelHasOneWordAndNothingElseIsALevel) {
    struct Case {
        const char* Word;
        // nullopt marks a word that must be refused.
        std::optional<LogLevel> Level;
    };
    // The refused words are near misses: upper case, a short form, a trailing blank, a number. The
    // match is exact and does not trim or ignore case.
    const Case cases[] = {
        {"off", LogLevel::Off},   {"error", LogLevel::Error}, {"warning", LogLevel::Warning},
        {"info", LogLevel::Info}, {"debug", LogLevel::Debug}, {"trace", LogLevel::Trace},
        {"", std::nullopt},       {"INFO", std::nullopt},     {"warn", std::nullopt},
        {"info ", std::nullopt},  {"3", std::nullopt},        {"tracing", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::logLevelNamed(c.Word), c.Level) << '"' << c.Word << '"';
        // The two functions have to agree: the problem is empty exactly when the word names a
        // level, and otherwise it quotes the word and lists the valid ones.
        const std::string problem = platform::logLevelProblem(c.Word);
        if (c.Level)
            EXPECT_EQ(problem, "") << c.Word;
        else
            EXPECT_EQ(problem, "\"" + std::string(c.Word) +
                                   "\" is not a log level: use off, error, warning, info, debug "
                                   "or trace");
    }
}

TEST(LogLevelWords, EachLevelTakesTheOnesBeforeIt) {
    // The threshold is shared by the whole process. The test sets it directly, without starting a
    // log, and leaves it at Off for the tests that follow.
    platform::LogThreshold = LogLevel::Info;
    EXPECT_TRUE(platform::logs(LogLevel::Error));
    EXPECT_TRUE(platform::logs(LogLevel::Info));
    EXPECT_FALSE(platform::logs(LogLevel::Debug));
    // Off is a threshold and not a level for lines, so it is refused even while the log takes
    // others.
    EXPECT_FALSE(platform::logs(LogLevel::Off));
    platform::LogThreshold = LogLevel::Off;
    EXPECT_FALSE(platform::logs(LogLevel::Error));
}

TEST(ProfileNames, OnlyASafeSetSteersAFolderName) {
    // Exactly at the limit and still valid; one more letter, further down, is refused. The rule's
    // text says 64, so a changed limit needs a changed text.
    const std::string longest(platform::kProfileNameLimit, 'a');
    for (const std::string& name :
         std::vector<std::string>{"lab2", "A", "Lab-2_b.c", "a..b", longest})
        EXPECT_EQ(platform::profileNameProblem(name), "") << name;
    // Every refused name gets this same sentence, whichever part of the rule it breaks. Letters
    // means ASCII letters, since the UTF-8 bytes in "caf\xc3\xa9" are refused. Dots inside a name,
    // as in "a..b", are fine because only a leading one is excluded.
    const std::string rule =
        "a profile name is 1 to 64 letters, digits, '-', '_' or '.', not starting with '.'";
    for (const std::string& name :
         std::vector<std::string>{"", ".", "..", ".hidden", "a/b", "/abs", "a b", "a\\b",
                                  "\xff\xfe", "caf\xc3\xa9", "x\n", longest + "a"})
        EXPECT_EQ(platform::profileNameProblem(name), rule) << name;
    // The length 3 is needed to keep the NUL. In the list above, a plain literal would end there
    // and become the valid name "a".
    EXPECT_EQ(platform::profileNameProblem(std::string("a\0b", 3)), rule) << "a NUL byte";
}

class RotatingLogFile : public testing::Test {
protected:
    TempFolder Folder;
    // Must be declared after Folder, because members are initialised in the order of declaration
    // and this one calls it.
    std::string Path = Folder.file("q.log");
};

TEST_F(RotatingLogFile, AppendsToWhatIsThereAndRotatesPastItsLimit) {
    writeBytes(Path, "old\n");
    {
        platform::LogFile file(Path, 10, 2);
        ASSERT_EQ(file.open(), "");
        EXPECT_EQ(file.append("line 1\n"), "") << "4 + 7 bytes: rotates first";
        EXPECT_EQ(file.append("line 2\n"), "");
        EXPECT_EQ(file.append("line 3\n"), "");
        EXPECT_EQ(file.append("line 4\n"), "");
    }
    EXPECT_EQ(readBytes(Path), "line 4\n");
    EXPECT_EQ(readBytes(Path + ".1"), "line 3\n");
    EXPECT_EQ(readBytes(Path + ".2"), "line 2\n");
    EXPECT_FALSE(std::filesystem::exists(Path + ".3")) << "only two old files are kept";
}

TEST_F(RotatingLogFile, WhatIsNotARegularFileIsNeverOpened) {
    struct Case {
        const char* Name;
        // A function, so that the obstacle is made just before its own open; all cases use the
        // same path and could not stand there together.
        std::function<void()> Make;
        const char* Reason;
    };
    const Case cases[] = {
        {"FIFO", [&] { ASSERT_EQ(mkfifo(Path.c_str(), 0600), 0); }, "a FIFO, not a regular file"},
        {"folder", [&] { std::filesystem::create_directory(Path); },
         "a folder, not a regular file"},
        {"loop of links", [&] { std::filesystem::create_symlink(Path, Path); },
         "Too many levels of symbolic links"},
        {"missing folder", [&] { Path = Folder.file("gone/q.log"); }, "No such file or directory"},
    };
    for (const Case& c : cases) {
        // Clears what the case before left. It removes a link itself and not its target, and does
        // nothing if the path is empty. The case that changes Path comes last, since later ones
        // would work in a folder that does not exist.
        std::filesystem::remove(Path);
        c.Make();
        // A FIFO opened for writing would wait here for a reader forever.
        platform::LogFile file(Path);
        EXPECT_EQ(file.open(), "cannot use " + Path + " (" + c.Reason + ")") << c.Name;
        EXPECT_FALSE(file.isOpen());
        EXPECT_EQ(file.append("x\n"), "") << "a closed file takes nothing, quietly";
    }
}

TEST_F(RotatingLogFile, AFullDiskIsToldOnceAndTheFileTakesNothingMore) {
    platform::LogFile file(Path);
    ASSERT_EQ(file.open(), "");
    {
        // The line has 25 bytes and the file may grow to 8, so the write fails with EFBIG, whose
        // text is "File too large".
        const FileSizeLimit full(8);
        EXPECT_EQ(file.append("a line that does not fit\n"),
                  "cannot use " + Path + " (File too large)");
        // The first failure closed the file, so this append is dropped without a second message.
        EXPECT_EQ(file.append("next\n"), "");
    }
    EXPECT_FALSE(file.isOpen());
}

TEST(Log, LinesOfTheTakenLevelsReachTheFileOnceTheLogStops) {
    TempFolder folder;
    const std::string path = folder.file("q.log");
    ASSERT_EQ(platform::startLog(LogLevel::Info, path, "test"), "");
    platform::writeLog(LogLevel::Info, "kept at info");
    platform::writeLog(LogLevel::Debug, "too talkative");
    platform::writeLog(LogLevel::Error, "kept error");
    // The file is read only after this call, since the lines are promised to be there once the log
    // has stopped.
    platform::stopLog();
    EXPECT_FALSE(platform::logs(LogLevel::Error)) << "no log after the stop";
    const std::string text = readBytes(path);
    EXPECT_NE(text.find(" info kept at info\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" error kept error\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("too talkative"), std::string::npos) << text;
}

TEST(Log, AFileThatCannotBeUsedLeavesTheLogOff) {
    TempFolder folder;
    // Nobody reads from this FIFO, so a plain open for writing would wait here.
    ASSERT_EQ(mkfifo(folder.file("q.log").c_str(), 0600), 0);
    EXPECT_EQ(platform::startLog(LogLevel::Trace, folder.file("q.log"), "test"),
              "cannot use " + folder.file("q.log") + " (a FIFO, not a regular file)");
    // Even with Trace asked for, a failed start must leave the threshold at off, or lines would be
    // taken with no file to go to.
    EXPECT_FALSE(platform::logs(LogLevel::Error));
    EXPECT_EQ(platform::startLog(LogLevel::Off, folder.file("other.log"), "test"), "");
    EXPECT_FALSE(std::filesystem::exists(folder.file("other.log"))) << "off opens nothing";
}

}  // namespace
