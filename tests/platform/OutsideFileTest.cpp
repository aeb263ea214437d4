// Files from outside: only regular files are opened, nothing at the path can make the open
// wait, and every failure comes back as a reason in words with the full path.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>

#include "platform/FileFailure.h"
#include "platform/OutsideFile.h"
#include "tests/platform/FileSizeLimit.h"
#include "tests/platform/TempFolder.h"
#include "tests/support/HangWatchdog.h"

namespace {

using platform::FileAccess;
using platform::FileFailure;
using platform::FileFault;
using platform::FileLinks;
using platform::openOutsideFile;

// Serves as user and group id of the child that gives up root. No account has to exist for it, as
// setuid and setgid take a bare number.
constexpr uid_t kNobody = 65534;

// What a test folder holds besides the regular file "file" (content "abc").
class OutsideFolder : public ::testing::Test {
protected:
    // The targets "file" and "absent" are relative, so they are resolved inside the folder. "zero"
    // leads to a character device, and "dangling" leads nowhere until a test creates "absent".
    void SetUp() override {
        writeBytes(Folder.file("file"), "abc");
        ASSERT_EQ(mkdir(Folder.file("folder").c_str(), 0755), 0);
        ASSERT_EQ(mkfifo(Folder.file("fifo").c_str(), 0644), 0);
        ASSERT_EQ(symlink("/dev/zero", Folder.file("zero").c_str()), 0);
        ASSERT_EQ(symlink("file", Folder.file("link").c_str()), 0);
        ASSERT_EQ(symlink("absent", Folder.file("dangling").c_str()), 0);
    }
    TempFolder Folder;
};

// Type and Error are compared in every case, so the one that does not belong to the fault must be
// 0, and both are 0 for a file that opens.
struct OpenCase {
    const char* Name;
    FileAccess Access;
    FileLinks Links;
    FileFault Fault;
    uint32_t Type;  // NotRegular: what stands there
    int Error;      // System: the errno
};

// The FIFO cases are the ones that blocked before: a reader without a writer, a writer without
// a reader. The watchdog turns a wait into a failed test run.
TEST_F(OutsideFolder, OpensRegularFilesOnlyAndNeverWaits) {
    const auto R = FileAccess::Read;
    const auto W = FileAccess::Replace;
    const auto K = FileAccess::Keep;
    const auto C = FileAccess::Create;
    const auto follow = FileLinks::Follow;
    const auto refuse = FileLinks::Refuse;
    const auto ok = FileFault::None;
    const auto sys = FileFault::System;
    const auto odd = FileFault::NotRegular;
    // The same link opens with Follow and is refused as S_IFLNK with Refuse. Create gives EEXIST
    // for whatever stands at the name, even a dangling link, because it must make the file itself
    // and not follow a link to another place.
    const OpenCase cases[] = {
        {"file", R, follow, ok, 0, 0},           {"link", R, follow, ok, 0, 0},
        {"link", R, refuse, odd, S_IFLNK, 0},    {"folder", R, follow, odd, S_IFDIR, 0},
        {"fifo", R, follow, odd, S_IFIFO, 0},    {"zero", R, follow, odd, S_IFCHR, 0},
        {"missing", R, follow, sys, 0, ENOENT},  {"file/below", R, follow, sys, 0, ENOTDIR},
        {"fifo", W, follow, odd, S_IFIFO, 0},    {"fifo", K, follow, odd, S_IFIFO, 0},
        {"zero", W, follow, odd, S_IFCHR, 0},    {"folder", W, follow, odd, S_IFDIR, 0},
        {"link", W, refuse, odd, S_IFLNK, 0},    {"absent/new", W, follow, sys, 0, ENOENT},
        {"file", C, follow, sys, 0, EEXIST},     {"fifo", C, follow, sys, 0, EEXIST},
        {"dangling", C, follow, sys, 0, EEXIST},
    };
    for (const OpenCase& c : cases) {
        const std::string path = Folder.file(c.Name);
        // Made anew for each case, so the time limit counts for one open and a hang is reported
        // with its path.
        const HangWatchdog watchdog("open of " + path, kHangLimit);
        const platform::OutsideFile file = openOutsideFile(path, c.Access, c.Links);
        const FileFailure& failure = file.failure();
        EXPECT_EQ(file.isOpen(), c.Fault == FileFault::None) << c.Name;
        EXPECT_EQ(failure.Fault, c.Fault) << c.Name;
        EXPECT_EQ(failure.Type, c.Type) << c.Name;
        EXPECT_EQ(failure.Error, c.Error) << c.Name;
    }
    EXPECT_EQ(readBytes(Folder.file("file")), "abc") << "Create replaced an existing file";
    // This covers the dangling link opened with Create, and also "absent/new", for which no folder
    // may have been made on the way.
    EXPECT_FALSE(std::filesystem::exists(Folder.file("absent"))) << "Create followed a link";
}

TEST_F(OutsideFolder, MissingMeansNothingAtThePath) {
    EXPECT_TRUE(openOutsideFile(Folder.file("missing"), FileAccess::Read).failure().missing());
    // "file" is not a folder, so the system says ENOTDIR and not ENOENT; both count as nothing
    // being there. A FIFO is the wrong kind of thing but it exists, so it is not missing.
    EXPECT_TRUE(openOutsideFile(Folder.file("file/x"), FileAccess::Read).failure().missing());
    EXPECT_FALSE(openOutsideFile(Folder.file("fifo"), FileAccess::Read).failure().missing());
}

// A FIFO that a reader holds open takes a non-blocking open for writing: only fstat can tell it
// from a file, and nothing may reach the reader.
TEST_F(OutsideFolder, WritesNothingIntoAFifoThatHasAReader) {
    // With O_NONBLOCK this open succeeds without a writer, and the read below returns at once
    // instead of waiting for one.
    const int reader = open(Folder.file("fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    const FileFailure failure = platform::writeWholeFile(Folder.file("fifo"), "lines\n");
    EXPECT_EQ(failure.Fault, FileFault::NotRegular);
    char byte = 0;
    // 0 means that no writer is connected, and -1 that one is but sent nothing. Either is fine, as
    // only a positive count is a byte received.
    EXPECT_LE(read(reader, &byte, 1), 0) << "a byte reached the FIFO";
    close(reader);
}

TEST_F(OutsideFolder, ReplaceEmptiesKeepKeepsCreateMakesNew) {
    ASSERT_FALSE(platform::writeWholeFile(Folder.file("file"), "x").failed());
    // Shorter than the old "abc", so a missing truncation would show as "xbc".
    EXPECT_EQ(readBytes(Folder.file("file")), "x");
    ASSERT_FALSE(platform::writeWholeFile(Folder.file("link"), "through").failed());
    EXPECT_EQ(readBytes(Folder.file("file")), "through") << "a followed link writes its file";
    {
        // Opening with Keep must not truncate: the 7 bytes of "through" are counted while the file
        // is open and read again after it is closed.
        const platform::OutsideFile kept = openOutsideFile(Folder.file("file"), FileAccess::Keep);
        ASSERT_TRUE(kept.isOpen());
        EXPECT_EQ(kept.size(), 7u);
    }
    EXPECT_EQ(readBytes(Folder.file("file")), "through");
    platform::OutsideFile made = openOutsideFile(Folder.file("new"), FileAccess::Create);
    ASSERT_TRUE(made.isOpen());
    EXPECT_FALSE(made.write("fresh").failed());
    // The result of close counts too, since some file systems report a failed write only there.
    EXPECT_FALSE(made.close().failed());
    EXPECT_EQ(readBytes(Folder.file("new")), "fresh");
    // Replace creates the target of a dangling link, where Create refused the same path with
    // EEXIST.
    ASSERT_FALSE(platform::writeWholeFile(Folder.file("dangling"), "target").failed());
    EXPECT_EQ(readBytes(Folder.file("absent")), "target") << "a followed link makes its file";
}

TEST_F(OutsideFolder, ReadsWholeFilesWithinTheBound) {
    // Filled beforehand to show that a read replaces the content and does not append to it.
    std::string bytes = "stale";
    // The bound is inclusive: 3 bytes pass a bound of 3, and the bound of 2 below refuses them.
    EXPECT_FALSE(platform::readWholeFile(Folder.file("file"), 3, bytes).failed());
    EXPECT_EQ(bytes, "abc");
    EXPECT_FALSE(
        platform::readWholeFile(Folder.file("file"), std::numeric_limits<size_t>::max(), bytes)
            .failed());
    EXPECT_EQ(bytes, "abc");
    // On failure the output is emptied, so a caller cannot take the "abc" of the read before, or a
    // part of the file, for a result.
    const FileFailure large = platform::readWholeFile(Folder.file("file"), 2, bytes);
    EXPECT_EQ(large.Fault, FileFault::TooLarge);
    EXPECT_EQ(large.Limit, 2u);
    EXPECT_EQ(bytes, "");
    EXPECT_EQ(platform::readWholeFile(Folder.file("fifo"), 100, bytes).Fault,
              FileFault::NotRegular);
    EXPECT_EQ(platform::readWholeFile(Folder.file("link"), 100, bytes, FileLinks::Refuse).Fault,
              FileFault::NotRegular);
}

// A full disk as a file size limit: the write's own errno comes back.
TEST_F(OutsideFolder, RefusedWriteGivesTheSystemsReason) {
    // The file may take 16 of the 100 bytes. The limit also ignores SIGXFSZ, without which the
    // signal would end the test before the errno could be seen.
    const FileSizeLimit limit(16);
    const FileFailure failure =
        platform::writeWholeFile(Folder.file("limited"), std::string(100, 'x'));
    EXPECT_EQ(failure.Fault, FileFault::System);
    EXPECT_EQ(failure.Error, EFBIG);
}

// Root opens any file; the permission is checked at the second open, so a child that gives up
// root tries it.
TEST_F(OutsideFolder, PermissionIsCheckedOnTheFileItself) {
    // The child must be able to pass through the folder. If it could not, EACCES would come from
    // the folder and the test would pass without reaching the file's own permission.
    ASSERT_EQ(chmod(Folder.Path.c_str(), 0755), 0);
    ASSERT_EQ(chmod(Folder.file("file").c_str(), 0), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group goes first, because after setuid the process has no right left to change it.
        // When the tests do not run as root, the child keeps its user, for whom mode 0 already
        // refuses the read.
        if (geteuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0))
            _exit(2);
        const platform::OutsideFile file = openOutsideFile(Folder.file("file"), FileAccess::Read);
        // Exit code 0 means refused with EACCES, 1 any other outcome, and 2 above that root could
        // not be given up.
        _exit(file.failure().Error == EACCES ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the unreadable file was not refused with EACCES";
}

TEST(FileFailure, MessagesNameTheFullPathAndTheReason) {
    const std::string cwd = std::filesystem::current_path().string();
    // Sizes are shown in the largest unit that fits evenly: 200 << 20 is 200 MB, 64 << 10 is 64
    // KB, and 1000 stays in bytes. "sub/../r.dat" is made absolute and shortened as text, so "sub"
    // need not exist. An errno without a known text, such as 9999, is given as its number.
    const struct {
        std::string Message;
        std::string Expected;
    } cases[] = {
        {platform::writeFailureMessage("/dev/full", FileFailure::system(ENOSPC)),
         "Unable to write to /dev/full: No space left on device"},
        {platform::writeFailureMessage("/x/a.png", FileFailure::system(EACCES)),
         "Unable to write to /x/a.png: Permission denied"},
        {platform::readFailureMessage("/x/f", FileFailure::notRegular(S_IFIFO)),
         "Unable to read /x/f: a FIFO, not a regular file"},
        {platform::writeFailureMessage("/dev/full", FileFailure::notRegular(S_IFCHR)),
         "Unable to write to /dev/full: a character device, not a regular file"},
        {platform::readFailureMessage("/x/d", FileFailure::notRegular(S_IFDIR)),
         "Unable to read /x/d: a folder, not a regular file"},
        {platform::readFailureMessage("/x/big.dat", FileFailure::tooLarge(200ull << 20)),
         "Unable to read /x/big.dat: larger than 200 MB"},
        {platform::readFailureMessage("/x/a.rtf", FileFailure::tooLarge(64 << 10)),
         "Unable to read /x/a.rtf: larger than 64 KB"},
        {platform::readFailureMessage("/x/a", FileFailure::tooLarge(1000)),
         "Unable to read /x/a: larger than 1000 bytes"},
        {platform::readFailureMessage("sub/../r.dat", FileFailure::system(ENOENT)),
         "Unable to read " + cwd + "/r.dat: No such file or directory"},
        {platform::readFailureMessage("/x/a", FileFailure::system(9999)),
         "Unable to read /x/a: error 9999"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.Message, c.Expected);
}

}  // namespace
