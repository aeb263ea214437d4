// Why a port is not usable: each reason produced for real on a pseudo-terminal, a plain file
// or a missing device, the process table read for the port's users, and the words the operator
// reads.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "link/OpenFailure.h"
#include "link/PortPath.h"
#include "link/PortUse.h"
#include "link/comport.h"
#include "platform/CNumeric.h"
#include "tests/link/PtyDevice.h"
#include "tests/platform/TempFolder.h"

namespace {

constexpr uint32_t kBaud = 115200;

using linktest::PortLink;
using linktest::PtyDevice;

// Opens the port as the controller does and tells why it failed.
PortOpenFailure failureOpening(const PortLink& link) {
    int32_t portNo = link.PortNo;
    const comport port(portNo, kBaud, 8, 0, 0);
    EXPECT_FALSE(port.present());
    EXPECT_EQ(portNo, -1);
    EXPECT_EQ(port.OpenFailure.PortNo, link.PortNo);
    return port.OpenFailure;
}

TEST(OpenFailure, MissingDeviceIsNoSuchDeviceWithTheLinksTarget) {
    const PortLink link("/dev/serial/by-id/usb-FTDI_gone-if00-port0");
    const PortOpenFailure failure = failureOpening(link);
    EXPECT_EQ(failure.Reason, PortOpenReason::NoSuchDevice);
    EXPECT_EQ(failure.Device, "/dev/serial/by-id/usb-FTDI_gone-if00-port0");
    EXPECT_EQ(openFailureText(failure),
              "no such device: /dev/serial/by-id/usb-FTDI_gone-if00-port0 (unplugged?)");
}

TEST(OpenFailure, PlainFileAndFolderAreNotSerialDevices) {
    TempFolder folder;
    writeBytes(folder.file("notes.txt"), "x");
    for (const std::string& path : {folder.file("notes.txt"), folder.Path}) {
        const PortLink link(path);
        const PortOpenFailure failure = failureOpening(link);
        EXPECT_EQ(failure.Reason, PortOpenReason::NotSerial) << path;
        EXPECT_EQ(openFailureText(failure).rfind("not a serial device: ", 0), 0u) << path;
    }
}

TEST(OpenFailure, HeldPortNamesItsHolder) {
    const PtyDevice pty;
    const PortLink link(pty.SlavePath);
    int32_t firstNo = link.PortNo;
    const comport first(firstNo, kBaud, 8, 0, 0);
    ASSERT_TRUE(first.present());

    const PortOpenFailure failure = failureOpening(link);
    EXPECT_EQ(failure.Reason, PortOpenReason::InUse);
    EXPECT_EQ(failure.Device, pty.SlavePath);
    bool found = false;
    for (const PortHolder& holder : failure.Holders)
        found = found || holder.Pid == getpid();
    EXPECT_TRUE(found) << openFailureText(failure);
    EXPECT_NE(openFailureText(failure).find("(pid " + platform::integerText(getpid()) + ")"),
              std::string::npos);
}

TEST(OpenFailure, SystemConsoleIsRefusedWithTheReason) {
    const PortLink link("/dev/console");
    const PortOpenFailure failure = failureOpening(link);
    EXPECT_EQ(failure.Reason, PortOpenReason::SystemConsole);
    EXPECT_EQ(openFailureText(failure),
              "COM" + platform::integerText(link.PortNo) +
                  " is /dev/console, the system console: not used, to keep commands off the "
                  "console");
}

// Root opens a device whatever its mode, so the open is tried by a child that runs as nobody and
// hands back the reason, the group and the text, one a line. Nobody cannot write the program's
// folder and so would look for ports/ elsewhere: the child names the device directly.
std::vector<std::string> reasonOfAnOpenWithoutRoot(const std::string& device) {
    constexpr uid_t kNobody = 65534;
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        if (geteuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0))
            _exit(2);
        PortDeviceOverride = device;
        int32_t portNo = 1;
        const comport port(portNo, kBaud, 8, 0, 0);
        const std::string report =
            platform::integerText(static_cast<int32_t>(port.OpenFailure.Reason)) + "\n" +
            port.OpenFailure.Group + "\n" + openFailureText(port.OpenFailure) + "\n";
        const bool sent =
            write(fds[1], report.data(), report.size()) == static_cast<ssize_t>(report.size());
        _exit(sent ? 0 : 3);
    }
    close(fds[1]);
    std::string report;
    char buffer[512];
    for (ssize_t got; (got = read(fds[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, static_cast<size_t>(got));
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    std::vector<std::string> lines;
    std::istringstream in(report);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST(OpenFailure, UnreadableDeviceNamesItsGroupAndTheRemedy) {
    const PtyDevice pty;
    ASSERT_EQ(chmod(pty.SlavePath.c_str(), 0), 0);
    const std::vector<std::string> reason = reasonOfAnOpenWithoutRoot(pty.SlavePath);
    ASSERT_EQ(reason.size(), 3u);
    EXPECT_EQ(reason[0],
              platform::integerText(static_cast<int32_t>(PortOpenReason::PermissionDenied)));
    const std::string& group = reason[1];
    EXPECT_FALSE(group.empty());
    EXPECT_NE(reason[2].find("must be in the group " + group), std::string::npos) << reason[2];
    EXPECT_NE(reason[2].find("log in again"), std::string::npos) << reason[2];
}

// A small process table of our own: the system's /proc changes under the test.
class ProcessTableTest : public testing::Test {
protected:
    TempFolder Root;

    // A process with /proc's stat (name and encoded controlling terminal), fd links and fdinfo.
    void process(const std::string& pid, const std::string& name, int ttyNr,
                 const std::vector<std::pair<int, std::string>>& fds,
                 const std::string& fdinfo = {}) {
        const std::string folder = Root.file(pid);
        std::filesystem::create_directories(folder + "/fd");
        std::filesystem::create_directories(folder + "/fdinfo");
        std::ofstream(folder + "/stat")
            << pid << " (" << name << ") S 1 " << pid << " " << pid << " " << ttyNr << " 0 0\n";
        for (const auto& [fd, target] : fds) {
            std::filesystem::create_symlink(target, folder + "/fd/" + std::to_string(fd));
            std::ofstream(folder + "/fdinfo/" + std::to_string(fd)) << fdinfo;
        }
    }
};

TEST_F(ProcessTableTest, HoldersAreTheProcessesWhoseDescriptorsNameTheDevice) {
    process("812", "ModemManager", 0, {{3, "/dev/ttyUSB0"}});
    process("900", "bash", 0, {{3, "/dev/pts/1"}});
    process("self", "quorinmet", 0, {{3, "/dev/ttyUSB0"}});  // not a process number

    const std::vector<PortHolder> holders = portHolders("/dev/ttyUSB0", Root.Path);
    ASSERT_EQ(holders.size(), 1u);
    EXPECT_EQ(holders[0].Pid, 812);
    EXPECT_EQ(holders[0].Name, "ModemManager");
}

TEST_F(ProcessTableTest, OtherUseIsTheConsoleATerminalOrAHolderWithoutTheOtherEnd) {
    const std::string& root = Root.Path;
    const dev_t pts7 = makedev(136, 7);
    const dev_t ttyUsb0 = makedev(188, 0);
    process("10", "sshd", 0, {{3, "/dev/ptmx"}}, "pos:\t0\ntty-index:\t7\n");
    process("11", "sim (a b)", 0, {{4, "/dev/pts/7"}, {5, "/dev/ptmx"}}, "tty-index:\t7\n");
    process("12", "self", 0, {{3, "/dev/ttyUSB0"}});
    const struct {
        const char* name;
        std::string path;
        dev_t device;
        std::string consoles;
        PortOpenReason reason;
    } cases[] = {
        {"free", "/dev/ttyUSB0", ttyUsb0, "tty0", PortOpenReason::Opened},
        {"the pty's own end is no rival", "/dev/pts/7", pts7, "", PortOpenReason::Opened},
        {"console by name", "/dev/ttyS0", makedev(4, 64), "ttyS0 tty0",
         PortOpenReason::SystemConsole},
        {"virtual console", "/dev/tty3", makedev(4, 3), "", PortOpenReason::SystemConsole},
    };
    for (const auto& c : cases) {
        const PortOpenFailure found = findOtherUse(root, c.path, c.device, 12, c.consoles);
        EXPECT_EQ(found.Reason, c.reason) << c.name;
        EXPECT_TRUE(found.Holders.empty()) << c.name;
    }

    process("20", "minicom", 0, {{3, "/dev/ttyUSB0"}});
    PortOpenFailure found = findOtherUse(root, "/dev/ttyUSB0", ttyUsb0, 12, "");
    EXPECT_EQ(found.Reason, PortOpenReason::HeldByOther);
    ASSERT_EQ(found.Holders.size(), 1u);
    EXPECT_EQ(found.Holders[0].Name, "minicom");
    EXPECT_EQ(found.Holders[0].Pid, 20);

    // tty_nr packs minor bits 8..19 above the major.
    const dev_t bigMinor = makedev(136, 300);
    process("30", "bash", static_cast<int>((300 & 0xff) | (136 << 8) | ((300 & ~0xff) << 12)), {});
    found = findOtherUse(root, "/dev/pts/300", bigMinor, 12, "");
    EXPECT_EQ(found.Reason, PortOpenReason::ControllingTerminal);
    ASSERT_EQ(found.Holders.size(), 1u);
    EXPECT_EQ(found.Holders[0].Name, "bash");
}

struct TextCase {
    const char* name;
    PortOpenFailure Failure;
    const char* Expected;
};

class OpenFailureTextTest : public testing::TestWithParam<TextCase> {};

TEST_P(OpenFailureTextTest, SaysWhatIsWrong) {
    EXPECT_EQ(openFailureText(GetParam().Failure), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Reasons, OpenFailureTextTest,
    testing::Values(
        TextCase{"Open", {}, ""},
        TextCase{"NoNumber",
                 {PortOpenReason::NoSuchDevice, ENOENT, 0, "", "", {}},
                 "no port: the port number must be 1 or more"},
        TextCase{"Permission",
                 {PortOpenReason::PermissionDenied, EACCES, 1, "/dev/ttyUSB0", "dialout", {}},
                 "permission denied on /dev/ttyUSB0: the user must be in the group dialout that "
                 "owns it (sudo adduser $USER dialout), then log in again"},
        TextCase{"InUseByTwo",
                 {PortOpenReason::InUse,
                  EBUSY,
                  1,
                  "/dev/ttyACM0",
                  "",
                  {{812, "ModemManager"}, {1200, "minicom"}}},
                 "in use by another program: ModemManager (pid 812), minicom (pid 1200) on "
                 "/dev/ttyACM0"},
        TextCase{"InUseHolderUnseen",
                 {PortOpenReason::InUse, EBUSY, 1, "/dev/ttyS0", "", {}},
                 "in use by another program on /dev/ttyS0"},
        TextCase{"HeldWithoutALock",
                 {PortOpenReason::HeldByOther, 0, 2, "/dev/ttyUSB0", "", {{1200, "minicom"}}},
                 "open in another program without a lock: minicom (pid 1200) on /dev/ttyUSB0: "
                 "both would read parts of the same replies"},
        TextCase{"SystemConsole",
                 {PortOpenReason::SystemConsole, 0, 1, "/dev/ttyS0", "", {}},
                 "COM1 is /dev/ttyS0, the system console: not used, to keep commands off the "
                 "console"},
        TextCase{"ControllingTerminal",
                 {PortOpenReason::ControllingTerminal, 0, 3, "/dev/ttyS2", "", {{640, "agetty"}}},
                 "COM3 is /dev/ttyS2, the controlling terminal of agetty (pid 640): not used, to "
                 "keep commands off a login session"},
        TextCase{"NotSerial",
                 {PortOpenReason::NotSerial, ENOTTY, 1, "/dev/null", "", {}},
                 "not a serial device: /dev/null"},
        TextCase{"Other",
                 {PortOpenReason::Other, EIO, 1, "/dev/ttyS0", "", {}},
                 "cannot open /dev/ttyS0: Input/output error"}),
    [](const testing::TestParamInfo<TextCase>& info) { return info.param.name; });

}  // namespace
