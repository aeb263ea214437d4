// Why a port is not usable: each reason produced for real (pseudo-terminals with modes and owners
// set here, files, folders, FIFOs, links), the checks that must come before any open, the process
// table read for the port's users, and the words the operator reads.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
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

// Checks that a port which cannot be used yields the right reason and the right sentence for the
// operator. Most cases make a real obstacle on disk or on a pseudo-terminal, point a port number
// at it, construct a comport and read the OpenFailure it leaves behind. An inotify watch, set
// before the attempt, shows whether a refusal came without an open; permission cases fork a child
// that gives up root and reports through a pipe. The process-table functions run on a made-up
// folder tree, and the remaining texts come from failures filled in by hand.
constexpr uint32_t kBaud = 115200;
// Serves as both user and group id in the child, so that neither ownership nor membership of root
// or dialout can let it open a device.
constexpr uid_t kNobody = 65534;

using linktest::PortLink;
using linktest::PtyDevice;

// Table rows show their name in test output instead of a byte dump.
template <typename Case>
requires requires(const Case& c) {
    // Limits the operator to types with a name member; unconstrained, it would be a candidate for
    // every type streamed in this namespace.
    c.name;
}
std::ostream& operator<<(std::ostream& out, const Case& c) {
    return out << c.name;
}

// Opens the port as the controller does and tells why it failed.
PortOpenFailure failureOpening(const PortLink& link) {
    // A copy, because the failed constructor sets the variable it is given to -1, while
    // link.PortNo is still needed for the comparison below.
    int32_t portNo = link.PortNo;
    const comport port(portNo, kBaud, 8, 0, 0);
    EXPECT_FALSE(port.present());
    EXPECT_EQ(portNo, -1);
    EXPECT_EQ(port.OpenFailure.PortNo, link.PortNo);
    return port.OpenFailure;
}

// Tells whether anything opened the path while it watched: the checks that come before an open
// must not touch a console's modem lines, nor wait on a FIFO.
class OpenWatch {
public:
    // Only opens after this point are recorded, so the watch must exist before the attempt it
    // judges. IN_NONBLOCK lets opened() return at once when nothing has happened, where a blocking
    // read would hang the passing case.
    explicit OpenWatch(const std::string& path) : Fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        EXPECT_GE(inotify_add_watch(Fd, path.c_str(), IN_OPEN), 0) << path;
    }
    ~OpenWatch() { close(Fd); }
    // The object owns the descriptor; a copy would close the same number twice.
    OpenWatch(const OpenWatch&) = delete;
    OpenWatch& operator=(const OpenWatch&) = delete;

    // With no event queued, read gives -1 and the answer is false. Reading also consumes events,
    // so despite the const a second call reports only what it finds after those already read.
    bool opened() const {
        char events[4096];
        return read(Fd, events, sizeof events) > 0;
    }

private:
    int Fd;
};

struct NameCase {
    // Also becomes the suffix of the test's name, so it must be unique in the table and hold only
    // letters and digits.
    const char* name;
    // Makes what the port's link leads to in the folder; the path it tried.
    std::function<std::string(const TempFolder&)> make;
    PortOpenReason reason;
    // Must contain an "@", which the test replaces by the device path; without one,
    // std::string::replace would throw on npos.
    const char* words;  // the text after the path tried
};

class NoTerminalTest : public testing::TestWithParam<NameCase> {};

TEST_P(NoTerminalTest, ToldWithoutAnOpen) {
    const TempFolder folder;
    const std::string target = GetParam().make(folder);
    const PortLink link(target);
    // The overload taking an error_code does not throw. That matters for the link loop, where the
    // lookup fails with ELOOP rather than plain absence; both count here as not existing.
    std::error_code missing;
    // Stays empty for the unplugged and looping rows: inotify cannot watch a path that leads
    // nowhere, and OpenWatch's own expectation would fail. It is set after make() has run, so
    // writing notes.txt does not count as an open.
    std::optional<OpenWatch> watch;
    if (std::filesystem::exists(target, missing))
        watch.emplace(target);

    const PortOpenFailure failure = failureOpening(link);

    EXPECT_EQ(failure.Reason, GetParam().reason) << openFailureText(failure);
    // A loop has no end to name, so the port's own link is expected. Otherwise it is the target,
    // normalised as text only, without touching the file system.
    const std::string device = GetParam().reason == PortOpenReason::LinkLoop
                                   ? link.Path
                                   : std::filesystem::path(target).lexically_normal().string();
    EXPECT_EQ(failure.Device, device);
    std::string expected = GetParam().words;
    expected.replace(expected.find('@'), 1, device);
    EXPECT_EQ(openFailureText(failure), expected);
    if (watch) {
        EXPECT_FALSE(watch->opened()) << target;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Names, NoTerminalTest,
    testing::Values(NameCase{"Unplugged",
                             [](const TempFolder& f) { return f.file("by-id/usb-FTDI-port0"); },
                             PortOpenReason::NoSuchDevice, "no such device: @ (unplugged?)"},
                    NameCase{"RegularFile",
                             [](const TempFolder& f) {
                                 writeBytes(f.file("notes.txt"), "x");
                                 return f.file("notes.txt");
                             },
                             PortOpenReason::NotSerial, "not a serial device: @ is a regular file"},
                    NameCase{"Folder",
                             [](const TempFolder& f) {
                                 std::filesystem::create_directory(f.file("sub"));
                                 return f.file("sub");
                             },
                             PortOpenReason::NotSerial, "not a serial device: @ is a folder"},
                    NameCase{"Fifo",
                             [](const TempFolder& f) {
                                 mkfifo(f.file("fifo").c_str(), 0600);
                                 return f.file("fifo");
                             },
                             PortOpenReason::NotSerial, "not a serial device: @ is a FIFO"},
                    NameCase{"LinkLoop",
                             [](const TempFolder& f) {
                                 // A symbolic link may be made before its target exists, so a can
                                 // point to b first. The port's link then leads to a, b, a and so
                                 // on without end.
                                 symlink(f.file("b").c_str(), f.file("a").c_str());
                                 symlink(f.file("a").c_str(), f.file("b").c_str());
                                 return f.file("a");
                             },
                             PortOpenReason::LinkLoop,
                             "a loop of symbolic links: @ never reaches a device"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OpenFailure, PortHeldByThisProgramIsInUse) {
    // This process also holds the master, as the simulator does: it is the device's other end,
    // never named as a rival (a foreign holder is named: ComportOtherProgramTest).
    const PtyDevice pty;
    const PortLink link(pty.SlavePath);
    int32_t firstNo = link.PortNo;
    // Must stay alive until the second attempt is over, since its hold on the slave is what that
    // attempt runs into.
    const comport first(firstNo, kBaud, 8, 0, 0);
    ASSERT_TRUE(first.present());

    const PortOpenFailure failure = failureOpening(link);
    EXPECT_EQ(failure.Reason, PortOpenReason::InUse);
    // No holder is listed between "locked" and "on", because the only process with the device open
    // is this one, which also has the master.
    EXPECT_EQ(openFailureText(failure),
              "in use by another program that holds it locked on " + pty.SlavePath);
}

// The console is told from the device number before any open, whether the port's link leads to
// it or the port number falls back to /dev/ttyS<n-1>.
std::vector<dev_t> ConsoleForTest;
// A plain function can capture nothing, so its answer comes from ConsoleForTest, which a test
// fills before pointing ConsoleDevices here.
std::vector<dev_t> consoleForTest() {
    return ConsoleForTest;
}

TEST(OpenFailure, SystemConsoleIsRefusedWithoutAnOpen) {
    const PtyDevice pty;
    struct stat info {};
    ASSERT_EQ(stat(pty.SlavePath.c_str(), &info), 0);
    // st_rdev is the number of the device the node stands for; st_dev would be that of the file
    // system holding the node.
    ConsoleForTest = {info.st_rdev};
    ConsoleDevices = &consoleForTest;
    const PortLink link(pty.SlavePath);
    const OpenWatch watch(pty.SlavePath);

    const PortOpenFailure failure = failureOpening(link);

    EXPECT_EQ(failure.Reason, PortOpenReason::SystemConsole);
    EXPECT_EQ(openFailureText(failure),
              "COM" + platform::integerText(link.PortNo) + " is " + pty.SlavePath +
                  ", the system console: not used, to keep commands off the console");
    // Has to be asked before the last step, which really opens the slave and would turn the answer
    // to true.
    EXPECT_FALSE(watch.opened());

    // With the kernel's list back, the same link opens. So the refusal above came from the device
    // number alone and not from some other trouble with the pseudo-terminal.
    ConsoleDevices = &activeConsoleDevices;
    int32_t portNo = link.PortNo;
    EXPECT_TRUE(comport(portNo, kBaud, 8, 0, 0).present()) << "no console: used";
}

TEST(OpenFailure, ConsoleFallbackIsNotOpened) {
    constexpr const char* kFallback = "/dev/ttyS0";
    struct stat info {};
    if (stat(kFallback, &info) != 0 || !S_ISCHR(info.st_mode))
        GTEST_SKIP() << "no " << kFallback << " here";
    // Port 1 falls back to /dev/ttyS0 only while no ports/COM1 exists; otherwise the test would
    // watch one device and try another.
    ASSERT_EQ(portDevicePath(1), kFallback) << "a ports/COM1 is in the way";
    ConsoleForTest = {info.st_rdev};
    ConsoleDevices = &consoleForTest;
    const OpenWatch watch(kFallback);

    // Built directly and not through failureOpening, which needs a PortLink and would therefore
    // bypass the fallback.
    int32_t portNo = 1;
    const comport port(portNo, kBaud, 8, 0, 0);

    EXPECT_EQ(port.OpenFailure.Reason, PortOpenReason::SystemConsole);
    EXPECT_FALSE(watch.opened());
}

TEST(OpenFailure, TheKernelsConsolesAreRead) {
    // Each name the kernel lists is a device under /dev with the number read for it.
    std::ifstream active("/sys/class/tty/console/active");
    std::vector<dev_t> expected;
    // Listed names without a character device under /dev are left out. If the list cannot be read,
    // the loop never runs and an empty result is expected. Vectors are compared, so order counts
    // too.
    for (std::string name; active >> name;) {
        struct stat info {};
        if (stat(("/dev/" + name).c_str(), &info) == 0 && S_ISCHR(info.st_mode))
            expected.push_back(info.st_rdev);
    }
    EXPECT_EQ(activeConsoleDevices(), expected);
    // makedev only packs major and minor, so these three checks need no such device on the
    // machine.
    EXPECT_TRUE(isSystemConsole(makedev(5, 1))) << "/dev/console";
    EXPECT_TRUE(isSystemConsole(makedev(4, 7))) << "a virtual console";
    EXPECT_FALSE(isSystemConsole(makedev(188, 0))) << "/dev/ttyUSB0";
}

// Root opens a device whatever its mode, so the open is tried by a child that runs as nobody and
// hands back the reason and the text, one a line. Nobody cannot write the program's folder and
// so would look for ports/ elsewhere: the child names the device directly.
std::vector<std::string> reasonOfAnOpenWithoutRoot(const std::string& device) {
    int fds[2];
    // The empty result is caught by the caller's check for two lines.
    if (pipe(fds) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        // The order matters: once setuid has given up root, the groups can no longer be changed.
        // Clearing the supplementary groups is needed as well, since an inherited dialout would
        // open the very device that should be refused. When the tests do not run as root, the
        // child keeps its user.
        if (geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0))
            _exit(2);
        // Set in the child's copy of memory only, so the parent's later ports are unaffected.
        PortDeviceOverride = device;
        int32_t portNo = 1;
        const comport port(portNo, kBaud, 8, 0, 0);
        // Both parts end in a newline, so a successful open with its empty text still gives two
        // lines, the second one empty.
        const std::string report =
            platform::integerText(static_cast<int32_t>(port.OpenFailure.Reason)) + "\n" +
            openFailureText(port.OpenFailure) + "\n";
        const bool sent =
            write(fds[1], report.data(), report.size()) == static_cast<ssize_t>(report.size());
        // _exit skips the exit handlers and buffered output inherited from the parent, which would
        // otherwise run or print twice. Codes 2 and 3 tell a failed change of user from a failed
        // write.
        _exit(sent ? 0 : 3);
    }
    // While the parent kept its own write end open, read would never see the end of the pipe and
    // the loop below would hang.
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

// An unknown name gives 0, which is root's id, so callers must first make sure the name exists.
// AsNobodyTest skips such rows before it gets here.
gid_t groupId(const char* name) {
    const group* found = getgrnam(name);
    return found != nullptr ? found->gr_gid : 0;
}

uid_t userId(const char* name) {
    const passwd* found = getpwnam(name);
    return found != nullptr ? found->pw_uid : 0;
}

// A program killed while it held the port exclusively: the mark stays on the pseudo-terminal.
void leaveAbandonedMark(const PtyDevice& pty) {
    const pid_t child = fork();
    if (child == 0) {
        // O_NOCTTY keeps the pseudo-terminal from becoming the child's controlling terminal, which
        // would be a different obstacle.
        const int fd = open(pty.SlavePath.c_str(), O_RDWR | O_NOCTTY);
        ioctl(fd, TIOCEXCL);
        // SIGKILL cannot be caught, so nothing in the child gets to take the exclusive mark off
        // again.
        raise(SIGKILL);
    }
    // Waits until the child is gone; while it lived, it would be a running holder and the mark not
    // yet abandoned.
    waitpid(child, nullptr, 0);
}

struct PermissionCase {
    const char* name;
    const char* owner;
    const char* group;
    // Permission bits only; the texts show them as four octal digits.
    mode_t mode;
    PortOpenReason reason;
    const char* words;  // the text, the device's path in place of @
};

class AsNobodyTest : public testing::TestWithParam<PermissionCase> {};

TEST_P(AsNobodyTest, ToldWhoMayOpenIt) {
    const PermissionCase& c = GetParam();
    if (getpwnam(c.owner) == nullptr || getgrnam(c.group) == nullptr)
        GTEST_SKIP() << "no user " << c.owner << " or group " << c.group << " here";
    const PtyDevice pty;
    // Giving the slave to another owner takes root, so these cases fail here for an ordinary user.
    ASSERT_EQ(chown(pty.SlavePath.c_str(), userId(c.owner), groupId(c.group)), 0);
    ASSERT_EQ(chmod(pty.SlavePath.c_str(), c.mode), 0);
    // The mark comes last, on a device whose mode 0666 would admit anyone, so that only the mark
    // can be the obstacle.
    if (c.reason == PortOpenReason::AbandonedMark)
        leaveAbandonedMark(pty);

    const std::vector<std::string> reason = reasonOfAnOpenWithoutRoot(pty.SlavePath);

    ASSERT_EQ(reason.size(), 2u);
    EXPECT_EQ(reason[0], platform::integerText(static_cast<int32_t>(c.reason))) << reason[1];
    std::string expected = c.words;
    // The row that opens expects an empty text and has no "@" to replace.
    if (const size_t at = expected.find('@'); at != std::string::npos)
        expected.replace(at, 1, pty.SlavePath);
    EXPECT_EQ(reason[1], expected);
}

// The advice depends on who could open the device for both reading and writing. With root:dialout
// 0660 the group bits are 6, so joining dialout helps. With 0640 they are 4, read only, so joining
// would not help and the group goes unmentioned. With root:root 0660 the group could open it, but
// joining root's group is not offered. With mode 0000 not even the owner daemon may open it, which
// leaves root.
INSTANTIATE_TEST_SUITE_P(
    Modes, AsNobodyTest,
    testing::Values(
        PermissionCase{"GroupToJoin", "root", "dialout", 0660, PortOpenReason::PermissionDenied,
                       "permission denied on @: the user must be in the group dialout that owns "
                       "it (sudo adduser $USER dialout), then log in again"},
        PermissionCase{"OnlyRoot", "root", "root", 0600, PortOpenReason::PermissionDenied,
                       "permission denied: only root may open @ (owner root, mode 0600)"},
        PermissionCase{"RootsGroupIsNoRemedy", "root", "root", 0660,
                       PortOpenReason::PermissionDenied,
                       "permission denied: only root may open @ (owner root, group root, mode "
                       "0660)"},
        PermissionCase{"GroupCannotWrite", "root", "dialout", 0640,
                       PortOpenReason::PermissionDenied,
                       "permission denied: only root may open @ (owner root, mode 0640)"},
        PermissionCase{"AnotherUsers", "daemon", "root", 0600, PortOpenReason::PermissionDenied,
                       "permission denied: only daemon may open @ (owner daemon, mode 0600)"},
        PermissionCase{"Nobody", "daemon", "dialout", 0, PortOpenReason::PermissionDenied,
                       "permission denied: only root may open @ (owner daemon, mode 0000)"},
        PermissionCase{"MarkOfAKilledProgram", "root", "root", 0666, PortOpenReason::AbandonedMark,
                       "@ is marked for exclusive use by no running program this user can see "
                       "(left by one that was killed?): opening it once as root clears the mark"},
        PermissionCase{"Free", "root", "root", 0666, PortOpenReason::Opened, ""}),
    [](const auto& info) { return std::string(info.param.name); });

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
        // Follows /proc's order: pid, name in parentheses, state, parent, process group, session,
        // tty_nr. The temporary stream closes at the end of the statement, so the file is complete
        // before it is read.
        std::ofstream(folder + "/stat")
            << pid << " (" << name << ") S 1 " << pid << " " << pid << " " << ttyNr << " 0 0\n";
        for (const auto& [fd, target] : fds) {
            // The link may dangle: a process can "hold" /dev/ttyUSB0 here on a machine without
            // one.
            std::filesystem::create_symlink(target, folder + "/fd/" + std::to_string(fd));
            // One text serves all descriptors of the process, so a tty-index meant for a master
            // also stands beside its slave.
            std::ofstream(folder + "/fdinfo/" + std::to_string(fd)) << fdinfo;
        }
    }
};

TEST_F(ProcessTableTest, HoldersAreTheProcessesWhoseDescriptorsNameTheDeviceSaveItsOtherEnd) {
    const dev_t pts7 = makedev(136, 7);
    process("812", "ModemManager", 0, {{3, "/dev/ttyUSB0"}});
    process("900", "bash", 0, {{3, "/dev/pts/1"}});
    process("self", "quorinmet", 0, {{3, "/dev/ttyUSB0"}});  // not a process number
    // Has only the master of pts 7 and no descriptor on /dev/pts/7 itself, so it is no holder.
    process("10", "sshd", 0, {{3, "/dev/ptmx"}}, "pos:\t0\ntty-index:\t7\n");
    // Spaces and parentheses in the name make the stat line read "(sim (a b))", which cannot be
    // split at blanks or at the first closing parenthesis.
    process("11", "sim (a b)", 0, {{4, "/dev/pts/7"}, {5, "/dev/ptmx"}}, "tty-index:\t7\n");
    process("12", "minicom", 0, {{4, "/dev/pts/7"}, {5, "/dev/pts/ptmx"}}, "tty-index:\t8\n");

    const std::vector<PortHolder> usb = holdersOf(Root.Path, "/dev/ttyUSB0", makedev(188, 0));
    ASSERT_EQ(usb.size(), 1u);
    EXPECT_EQ(usb[0].Pid, 812);
    EXPECT_EQ(usb[0].Name, "ModemManager");
    // ModemManager has the device open but its tty_nr is 0: an open descriptor does not make a
    // process a controller.
    EXPECT_TRUE(controllersOf(Root.Path, makedev(188, 0)).empty());

    // The simulator holds the master of pts 7 beside its slave; minicom another pty's master.
    const std::vector<PortHolder> pty = holdersOf(Root.Path, "/dev/pts/7", pts7);
    ASSERT_EQ(pty.size(), 1u);
    EXPECT_EQ(pty[0].Name, "minicom");
}

TEST_F(ProcessTableTest, ControllersAreTheSessionsWhoseTerminalItIs) {
    // tty_nr packs minor bits 8..19 above the major.
    const dev_t bigMinor = makedev(136, 300);
    // Minor 300 is 0x12c: the low byte 0x2c stays at the bottom, major 136 goes in as 0x8800 and
    // the remaining 0x100 moves up to 0x100000, 0x10882c in all. Reading only the low byte would
    // give minor 44 and miss this process.
    process("30", "bash", static_cast<int>((300 & 0xff) | (136 << 8) | ((300 & ~0xff) << 12)), {});
    process("31", "agetty", static_cast<int>((64 & 0xff) | (4 << 8)), {});
    const std::vector<PortHolder> controllers = controllersOf(Root.Path, bigMinor);
    ASSERT_EQ(controllers.size(), 1u);
    EXPECT_EQ(controllers[0].Name, "bash");
    EXPECT_EQ(controllers[0].Pid, 30);
    // The converse of the previous test: bash has the terminal as its controlling one but no
    // descriptor on it, so it is not a holder.
    EXPECT_TRUE(holdersOf(Root.Path, "/dev/pts/300", bigMinor).empty());
}

struct TextCase {
    const char* name;
    // Rows fill this by position, so reordering the members of PortOpenFailure would shift their
    // values.
    PortOpenFailure Failure;
    const char* Expected;
};

class OpenFailureTextTest : public testing::TestWithParam<TextCase> {};

TEST_P(OpenFailureTextTest, SaysWhatIsWrong) {
    // The text depends on the failure alone, so no device is needed. With mode 0 and no owner the
    // permission text names just the path, while S_IFCHR | 0666 prints as 0666, without the type
    // bits. Several holders are joined by commas; with none, the list and its colon are dropped.
    EXPECT_EQ(openFailureText(GetParam().Failure), GetParam().Expected);
}

// The words for what the tests above cannot bring about on this machine.
INSTANTIATE_TEST_SUITE_P(
    Reasons, OpenFailureTextTest,
    testing::Values(
        TextCase{"Open", {}, ""},
        TextCase{"NoNumber",
                 {PortOpenReason::NoSuchDevice, ENOENT, 0, "", "", "", 0, {}},
                 "no port: the port number must be 1 or more"},
        TextCase{"PermissionModeUnknown",
                 {PortOpenReason::PermissionDenied, EACCES, 1, "/dev/ttyUSB0", "", "", 0, {}},
                 "permission denied on /dev/ttyUSB0"},
        TextCase{"PermissionRefusedToAll",
                 {PortOpenReason::PermissionDenied,
                  EACCES,
                  1,
                  "/dev/ttyUSB0",
                  "root",
                  "dialout",
                  S_IFCHR | 0666,
                  {}},
                 "permission denied on /dev/ttyUSB0 (owner root, group dialout, mode 0666)"},
        TextCase{"InUseByTwo",
                 {PortOpenReason::InUse,
                  EWOULDBLOCK,
                  1,
                  "/dev/ttyACM0",
                  "",
                  "",
                  0,
                  {{812, "ModemManager"}, {1200, "minicom"}}},
                 "in use by another program that holds it locked: ModemManager (pid 812), minicom "
                 "(pid 1200) on /dev/ttyACM0"},
        TextCase{"InUseHolderUnseen",
                 {PortOpenReason::InUse, EWOULDBLOCK, 1, "/dev/ttyS0", "", "", 0, {}},
                 "in use by another program that holds it locked on /dev/ttyS0"},
        TextCase{
            "HeldWithoutALock",
            {PortOpenReason::HeldByOther, 0, 2, "/dev/ttyUSB0", "", "", 0, {{1200, "minicom"}}},
            "open in another program without a lock: minicom (pid 1200) on /dev/ttyUSB0: "
            "both would read parts of the same replies"},
        TextCase{
            "ControllingTerminal",
            {PortOpenReason::ControllingTerminal, 0, 3, "/dev/ttyS2", "", "", 0, {{640, "agetty"}}},
            "COM3 is /dev/ttyS2, the controlling terminal of agetty (pid 640): not used, to "
            "keep commands off a login session"},
        TextCase{
            "DeviceButNoTerminal",
            {PortOpenReason::NotSerial, ENOTTY, 1, "/dev/null", "root", "root", S_IFCHR | 0666, {}},
            "not a serial device: /dev/null is a device but no terminal"},
        TextCase{"Other",
                 {PortOpenReason::Other, EIO, 1, "/dev/ttyS0", "", "", 0, {}},
                 "cannot open /dev/ttyS0: Input/output error"}),
    [](const testing::TestParamInfo<TextCase>& info) { return info.param.name; });

}  // namespace
