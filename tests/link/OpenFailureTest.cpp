// Why a port does not open: each reason produced for real on a pseudo-terminal, a plain file
// or a missing device, with the words the operator reads.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "link/OpenFailure.h"
#include "link/comport.h"
#include "platform/CNumeric.h"
#include "tests/link/PtyDevice.h"
#include "tests/platform/TempFolder.h"

namespace {

constexpr uint32_t kBaud = 115200;

using linktest::PortLink;
using linktest::PtyDevice;

// Opens the port as the controller does and tells why it failed.
OpenFailure failureOpening(const PortLink& link) {
    int32_t portNo = link.PortNo;
    const comport port(portNo, kBaud, 8, 0, 0);
    EXPECT_FALSE(port.present());
    EXPECT_EQ(portNo, -1);
    return openFailureFor(portDevicePath(link.PortNo), port.OpenError);
}

TEST(OpenFailure, MissingDeviceIsNoSuchDeviceWithTheLinksTarget) {
    const PortLink link("/dev/serial/by-id/usb-FTDI_gone-if00-port0");
    const OpenFailure failure = failureOpening(link);
    EXPECT_EQ(failure.Reason, OpenFailureReason::NoSuchDevice);
    EXPECT_EQ(failure.Device, "/dev/serial/by-id/usb-FTDI_gone-if00-port0");
    EXPECT_EQ(openFailureText(failure),
              "no such device: /dev/serial/by-id/usb-FTDI_gone-if00-port0 (unplugged?)");
}

TEST(OpenFailure, PlainFileAndFolderAreNotSerialDevices) {
    TempFolder folder;
    writeBytes(folder.file("notes.txt"), "x");
    for (const std::string& path : {folder.file("notes.txt"), folder.Path}) {
        const PortLink link(path);
        const OpenFailure failure = failureOpening(link);
        EXPECT_EQ(failure.Reason, OpenFailureReason::NotSerial) << path;
        EXPECT_EQ(openFailureText(failure).rfind("not a serial device: ", 0), 0u) << path;
    }
}

TEST(OpenFailure, HeldPortNamesItsHolder) {
    const PtyDevice pty;
    const PortLink link(pty.SlavePath);
    int32_t firstNo = link.PortNo;
    const comport first(firstNo, kBaud, 8, 0, 0);
    ASSERT_TRUE(first.present());

    const OpenFailure failure = failureOpening(link);
    EXPECT_EQ(failure.Reason, OpenFailureReason::InUse);
    EXPECT_EQ(failure.Device, pty.SlavePath);
    bool found = false;
    for (const PortHolder& holder : failure.Holders)
        found = found || holder.Pid == getpid();
    EXPECT_TRUE(found) << openFailureText(failure);
    EXPECT_NE(openFailureText(failure).find("(pid " + platform::integerText(getpid()) + ")"),
              std::string::npos);
}

TEST(OpenFailure, UnreadableDeviceNamesItsGroupAndTheRemedy) {
    if (geteuid() == 0)
        GTEST_SKIP() << "root opens a device whatever its mode";
    const PtyDevice pty;
    ASSERT_EQ(chmod(pty.SlavePath.c_str(), 0), 0);
    const PortLink link(pty.SlavePath);
    const OpenFailure failure = failureOpening(link);
    EXPECT_EQ(failure.Reason, OpenFailureReason::PermissionDenied);
    EXPECT_FALSE(failure.Group.empty());
    EXPECT_NE(openFailureText(failure).find("must be in the group " + failure.Group),
              std::string::npos);
    EXPECT_NE(openFailureText(failure).find("log in again"), std::string::npos);
}

TEST(PortHolders, FindsTheProcessesWhoseDescriptorsNameTheDevice) {
    TempFolder proc;
    const auto process = [&](const char* pid, const char* comm, const char* target) {
        std::filesystem::create_directories(proc.file(pid) + "/fd");
        writeBytes(proc.file(pid) + "/comm", std::string(comm) + "\n");
        std::filesystem::create_symlink(target, proc.file(pid) + "/fd/3");
    };
    process("812", "ModemManager", "/dev/ttyUSB0");
    process("900", "bash", "/dev/pts/1");
    process("self", "quorinmet", "/dev/ttyUSB0");  // not a process number

    const std::vector<PortHolder> holders = portHolders("/dev/ttyUSB0", proc.Path);
    ASSERT_EQ(holders.size(), 1u);
    EXPECT_EQ(holders[0].Pid, 812);
    EXPECT_EQ(holders[0].Name, "ModemManager");
}

struct TextCase {
    const char* name;
    OpenFailure Failure;
    const char* Expected;
};

class OpenFailureTextTest : public testing::TestWithParam<TextCase> {};

TEST_P(OpenFailureTextTest, SaysWhatIsWrong) {
    EXPECT_EQ(openFailureText(GetParam().Failure), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Reasons, OpenFailureTextTest,
    testing::Values(
        TextCase{"NoNumber",
                 {OpenFailureReason::NoSuchDevice, ENOENT, "", "", {}},
                 "no port: the port number must be 1 or more"},
        TextCase{"Permission",
                 {OpenFailureReason::PermissionDenied, EACCES, "/dev/ttyUSB0", "dialout", {}},
                 "permission denied on /dev/ttyUSB0: the user must be in the group dialout that "
                 "owns it (sudo adduser $USER dialout), then log in again"},
        TextCase{"InUseByTwo",
                 {OpenFailureReason::InUse,
                  EBUSY,
                  "/dev/ttyACM0",
                  "",
                  {{812, "ModemManager"}, {1200, "minicom"}}},
                 "in use by another program: ModemManager (pid 812), minicom (pid 1200) on "
                 "/dev/ttyACM0"},
        TextCase{"InUseHolderUnseen",
                 {OpenFailureReason::InUse, EBUSY, "/dev/ttyS0", "", {}},
                 "in use by another program on /dev/ttyS0"},
        TextCase{"Other",
                 {OpenFailureReason::Other, EIO, "/dev/ttyS0", "", {}},
                 "cannot open /dev/ttyS0: Input/output error"}),
    [](const testing::TestParamInfo<TextCase>& info) { return info.param.name; });

}  // namespace
