// Mapping a port number to a chosen device by its stable name, and finding those names.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "link/PortPath.h"
#include "tests/platform/TempFolder.h"

namespace {

namespace fs = std::filesystem;

// An empty result means success. The ports folder is created on the way, and the target is stored
// as given: read_symlink reads the link without following it, so no such device needs to exist.
TEST(LinkPortToDevice, CreatesThenReplacesTheLinkTheNumberOpens) {
    TempFolder folder;
    EXPECT_EQ(linkPortToDevice(3, "/dev/serial/by-id/usb-FTDI_A-if00-port0", folder.Path), "");
    EXPECT_EQ(fs::read_symlink(folder.file("ports/COM3")),
              "/dev/serial/by-id/usb-FTDI_A-if00-port0");
    // The path returned is that of the link, not of the device it leads to.
    EXPECT_EQ(portDevicePath(3, folder.Path), folder.file("ports/COM3"));

    EXPECT_EQ(linkPortToDevice(3, "/dev/ttyACM0", folder.Path), "");
    EXPECT_EQ(fs::read_symlink(folder.file("ports/COM3")), "/dev/ttyACM0");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.file("ports")), {}), 1)
        << "no temporary link left behind";
}

// A file named ports keeps the folder from being created. Only the start of that message is
// compared.
TEST(LinkPortToDevice, RefusesWhatCannotBeLinked) {
    TempFolder folder;
    EXPECT_EQ(linkPortToDevice(0, "/dev/ttyUSB0", folder.Path),
              "the port number must be 1 or more");
    writeBytes(folder.file("ports"), "a file where the folder should be");
    EXPECT_EQ(linkPortToDevice(2, "/dev/ttyUSB0", folder.Path).rfind("cannot link ", 0), 0u);
}

// The relative targets are resolved from the by-id folder. The link to ttyUSB1 leads to another
// node and the dangling one to none, so neither may be listed.
TEST(StableNames, FindsTheByIdLinksLeadingToTheNode) {
    TempFolder folder;
    writeBytes(folder.file("ttyUSB0"), "");
    writeBytes(folder.file("ttyUSB1"), "");
    fs::create_directory(folder.file("by-id"));
    fs::create_symlink("../ttyUSB0", folder.file("by-id/usb-FTDI_A-if00-port0"));
    fs::create_symlink("../ttyUSB1", folder.file("by-id/usb-1a86_CH340-if00-port0"));
    fs::create_symlink("../gone", folder.file("by-id/usb-dangling"));

    const std::vector<std::string> names =
        stableNamesOf(folder.file("ttyUSB0"), folder.file("by-id/"));
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0], folder.file("by-id/usb-FTDI_A-if00-port0"));
    // A missing node or a missing folder gives an empty list rather than an exception.
    EXPECT_TRUE(stableNamesOf(folder.file("missing"), folder.file("by-id/")).empty());
    EXPECT_TRUE(stableNamesOf(folder.file("ttyUSB0"), folder.file("no-by-id/")).empty());
}

}  // namespace
