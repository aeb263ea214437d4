// Bounded reads that take only regular files and never wait at the open.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/RegularFile.h"
#include "tests/platform/TempFolder.h"

namespace {

using platform::FileRead;

// Fills one folder with files around the limit, a folder, a fifo and links, then reads each name
// with a limit of 100 bytes and checks the result code together with the size left in the output
// string.
TEST(RegularFile, ReadsOnlyRegularFilesWithinTheLimit) {
    TempFolder folder;
    writeBytes(folder.file("small"), "abc");
    writeBytes(folder.file("exact"), std::string(100, 'x'));
    writeBytes(folder.file("large"), std::string(101, 'x'));
    ASSERT_EQ(mkdir(folder.file("folder").c_str(), 0755), 0);
    // Nothing opens this fifo for writing, so an open that waits for a writer would hang the test
    // instead of failing it.
    ASSERT_EQ(mkfifo(folder.file("fifo").c_str(), 0644), 0);
    ASSERT_EQ(symlink("/dev/zero", folder.file("zero").c_str()), 0);
    ASSERT_EQ(symlink("small", folder.file("link").c_str()), 0);

    const struct {
        const char* name;
        FileRead result;
        size_t size;
    } cases[] = {
        {"small", FileRead::Read, 3},          {"exact", FileRead::Read, 100},
        {"large", FileRead::TooLarge, 0},      {"folder", FileRead::NotRegular, 0},
        {"fifo", FileRead::NotRegular, 0},     {"zero", FileRead::NotRegular, 0},
        {"link", FileRead::Read, 3},           {"missing", FileRead::Missing, 0},
        {"small/below", FileRead::Missing, 0},
    };
    for (const auto& c : cases) {
        // A refused read must empty the string: left alone it would keep these 5 bytes and fail
        // the size check.
        std::string bytes = "stale";
        EXPECT_EQ(platform::readRegularFile(folder.file(c.name), 100, bytes), c.result) << c.name;
        EXPECT_EQ(bytes.size(), c.size) << c.name;
    }
}

}  // namespace
