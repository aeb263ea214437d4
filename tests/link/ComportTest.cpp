// Tests of the serial port and its receive ring, on real pseudo-terminals.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "link/ClosingWait.h"
#include "link/LineSettings.h"
#include "link/PollDevice.h"
#include "link/comport.h"
#include "model/VariableTable.h"
#include "platform/CNumeric.h"
#include "platform/ExecutablePath.h"
#include "tests/link/PtyDevice.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

using linktest::PortLink;
using linktest::PtyDevice;

constexpr uint32_t kBaud = 115200;

// Table rows show their name in test output instead of a byte dump.
template <typename Case>
requires requires(const Case& c) {
    c.name;
}
std::ostream& operator<<(std::ostream& out, const Case& c) {
    return out << c.name;
}

bool sameSettings(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::equal(a.c_cc, a.c_cc + NCCS, b.c_cc) &&
           cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

// ---- ReceiveRing ----

TEST(ReceiveRingTest, HoldsAllSixtyFourAndDropsFurtherBytes) {
    ReceiveRing ring;
    ring.reset();
    for (int i = 0; i < 64; ++i)
        ring.push(static_cast<uint8_t>(i));
    EXPECT_EQ(ring.fillLevel(), 64u);
    EXPECT_EQ(ring.Full, 1);
    ring.push(200);
    EXPECT_EQ(ring.fillLevel(), 64u);

    uint8_t byte = 0;
    ASSERT_TRUE(ring.pop(byte));
    EXPECT_EQ(byte, 0);
    EXPECT_EQ(ring.fillLevel(), 63u);
    EXPECT_EQ(ring.Full, 0);
    for (int i = 1; i < 64; ++i) {
        ASSERT_TRUE(ring.pop(byte));
        EXPECT_EQ(byte, i) << "the dropped 200 must not appear";
    }
    byte = 77;
    EXPECT_FALSE(ring.pop(byte));
    EXPECT_EQ(byte, 77);
    EXPECT_EQ(ring.fillLevel(), 0u);
    EXPECT_EQ(ring.Empty, 1);
}

struct RingCase {
    const char* name;
    int firstPush;
    int pops;
    int secondPush;
    uint32_t level;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const RingCase& c, std::ostream* os) {
    *os << c.name;
}

class ReceiveRingWrapTest : public ::testing::TestWithParam<RingCase> {};

// Bytes are numbered in push order; whatever the positions, they leave in that order and the
// fill level counts them, also when the write position is behind the read position.
TEST_P(ReceiveRingWrapTest, KeepsOrderAcrossTheEnd) {
    const RingCase& c = GetParam();
    ReceiveRing ring;
    ring.reset();
    std::deque<uint8_t> expected;
    uint8_t next = 0;
    auto pushSome = [&](int count) {
        for (int i = 0; i < count; ++i, ++next) {
            if (expected.size() < ReceiveRing::kSize)
                expected.push_back(next);
            ring.push(next);
        }
    };
    pushSome(c.firstPush);
    uint8_t byte = 0;
    for (int i = 0; i < c.pops; ++i) {
        ASSERT_TRUE(ring.pop(byte));
        EXPECT_EQ(byte, expected.front());
        expected.pop_front();
    }
    pushSome(c.secondPush);
    EXPECT_EQ(ring.fillLevel(), c.level);
    for (uint8_t want : expected) {
        ASSERT_TRUE(ring.pop(byte));
        EXPECT_EQ(byte, want);
    }
    EXPECT_FALSE(ring.pop(byte));
}

INSTANTIATE_TEST_SUITE_P(Positions, ReceiveRingWrapTest,
                         ::testing::Values(RingCase{"WriteBehindRead", 40, 30, 50, 60},
                                           RingCase{"FullAfterWrap", 64, 64, 64, 64},
                                           RingCase{"EmptyInTheMiddle", 10, 10, 0, 0},
                                           RingCase{"OneFreeCellThenOverflow", 63, 1, 3, 64},
                                           RingCase{"WriteAtLastCell", 63, 63, 1, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ReceiveRingTest, ResetEmptiesAFullRing) {
    ReceiveRing ring;
    ring.reset();
    for (int i = 0; i < 70; ++i)
        ring.push(1);
    ring.reset();
    EXPECT_EQ(ring.fillLevel(), 0u);
    EXPECT_EQ(ring.ReadPos, ring.Storage);
    EXPECT_EQ(ring.WritePos, ring.Storage);
    ring.push(9);
    uint8_t byte = 0;
    ASSERT_TRUE(ring.pop(byte));
    EXPECT_EQ(byte, 9);
}

// ---- portDevicePath ----

class PortDevicePathTest : public ::testing::Test {
protected:
    std::string Folder;
    void SetUp() override {
        char pattern[] = "/tmp/quorinmet-port-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        Folder = std::string(pattern) + "/";
        ASSERT_EQ(mkdir((Folder + "ports").c_str(), 0755), 0);
    }
    void TearDown() override {
        std::error_code error;
        std::filesystem::remove_all(Folder, error);
    }
    void link(const std::string& name, const std::string& target) {
        ASSERT_EQ(symlink(target.c_str(), (Folder + "ports/" + name).c_str()), 0);
    }
};

struct PathCase {
    const char* name;
    int32_t portNo;
    const char* link;      // entry made in ports/, or nullptr
    const char* expected;  // "@" stands for the folder
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const PathCase& c, std::ostream* os) {
    *os << c.name;
}

class PortDevicePathTableTest : public PortDevicePathTest,
                                public ::testing::WithParamInterface<PathCase> {};

TEST_P(PortDevicePathTableTest, NamesTheDevice) {
    const PathCase& c = GetParam();
    if (c.link != nullptr)
        link(c.link, "/dev/null");
    std::string expected = c.expected;
    if (!expected.empty() && expected[0] == '@')
        expected = Folder + expected.substr(1);
    EXPECT_EQ(portDevicePath(c.portNo, Folder), expected);
}

INSTANTIATE_TEST_SUITE_P(Numbers, PortDevicePathTableTest,
                         ::testing::Values(PathCase{"LinkUsed", 12, "COM12", "@ports/COM12"},
                                           PathCase{"NoLinkGivesTtyS", 12, nullptr, "/dev/ttyS11"},
                                           PathCase{"OtherLinkIgnored", 12, "COM1", "/dev/ttyS11"},
                                           PathCase{"FirstPort", 1, nullptr, "/dev/ttyS0"},
                                           PathCase{"ZeroNamesNothing", 0, "COM0", ""},
                                           PathCase{"NegativeNamesNothing", -3, nullptr, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

// An unplugged adapter leaves a dangling link; it must still be chosen so that the open fails
// instead of reaching an unrelated /dev/ttyS port.
TEST_F(PortDevicePathTest, DanglingLinkStillNamesTheAdapter) {
    link("COM7", "/dev/quorinmet-no-such-adapter");
    EXPECT_EQ(portDevicePath(7, Folder), Folder + "ports/COM7");
}

TEST(PortDevicePathDefaultTest, LooksNextToTheExecutable) {
    EXPECT_EQ(portDevicePath(12), portDevicePath(12, platform::executableDir()));
}

// ---- line settings ----

struct SettingsCase {
    const char* name;
    uint8_t byteSize;
    uint32_t parity;
    uint32_t stopBits;
    tcflag_t size;
    tcflag_t parityFlags;  // of PARENB | PARODD | CMSPAR
    bool twoStopBits;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const SettingsCase& c, std::ostream* os) {
    *os << c.name;
}

class LineSettingsTest : public ::testing::TestWithParam<SettingsCase> {
protected:
    // What a freshly opened pty shows, plus flow control and framing that must go.
    static termios found() {
        PtyDevice pty;
        termios settings = pty.slaveSettings();
        settings.c_cflag |= CRTSCTS | CSTOPB | PARENB | PARODD | CMSPAR;
        settings.c_iflag |= IXON | IXOFF | IXANY;
        return settings;
    }
};

TEST_P(LineSettingsTest, PutsInFraming) {
    const SettingsCase& c = GetParam();
    const termios s = lineSettings(found(), kBaud, c.byteSize, c.parity, c.stopBits);
    EXPECT_EQ(s.c_cflag & CSIZE, c.size);
    EXPECT_EQ(s.c_cflag & (PARENB | PARODD | CMSPAR), c.parityFlags);
    EXPECT_EQ((s.c_cflag & CSTOPB) != 0, c.twoStopBits);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, LineSettingsTest,
    ::testing::Values(SettingsCase{"Default8N1", 8, 0, 0, CS8, 0, false},
                      SettingsCase{"StopCode1IsOne", 8, 0, 1, CS8, 0, false},
                      SettingsCase{"StopCode2IsTwo", 8, 0, 2, CS8, 0, true},
                      SettingsCase{"StopCode3IsOne", 8, 0, 3, CS8, 0, false},
                      SettingsCase{"Odd", 8, 1, 0, CS8, PARENB | PARODD, false},
                      SettingsCase{"Even", 8, 2, 0, CS8, PARENB, false},
                      SettingsCase{"Mark", 8, 3, 0, CS8, PARENB | CMSPAR | PARODD, false},
                      SettingsCase{"Space", 8, 4, 0, CS8, PARENB | CMSPAR, false},
                      SettingsCase{"UnknownParityIsNone", 8, 5, 0, CS8, 0, false},
                      SettingsCase{"FiveBits", 5, 0, 0, CS5, 0, false},
                      SettingsCase{"SixBits", 6, 0, 0, CS6, 0, false},
                      SettingsCase{"SevenBitsEvenTwoStop", 7, 2, 2, CS7, PARENB, true},
                      SettingsCase{"NineBitsGiveEight", 9, 0, 0, CS8, 0, false},
                      SettingsCase{"FourBitsGiveEight", 4, 0, 0, CS8, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LineSettingsRawTest, RawWithoutFlowControlAndReadsThatReturnAtOnce) {
    PtyDevice pty;
    termios before = pty.slaveSettings();
    before.c_cflag |= CRTSCTS;
    before.c_iflag |= IXON | IXOFF | IXANY;
    const termios s = lineSettings(before, kBaud, 8, 0, 0);
    EXPECT_EQ(s.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_EQ(s.c_iflag & (IXON | IXOFF | IXANY | ICRNL | ISTRIP), 0u);
    EXPECT_EQ(s.c_oflag & OPOST, 0u);
    EXPECT_EQ(s.c_cflag & CRTSCTS, 0u);
    EXPECT_EQ(s.c_cflag & (CLOCAL | CREAD), static_cast<tcflag_t>(CLOCAL | CREAD));
    EXPECT_EQ(s.c_cc[VMIN], 1);
    EXPECT_EQ(s.c_cc[VTIME], 0);
    EXPECT_EQ(cfgetispeed(&s), static_cast<speed_t>(B115200));
    EXPECT_EQ(cfgetospeed(&s), static_cast<speed_t>(B115200));
}

TEST(LineSettingsRawTest, BaudRatesMapToSpeedConstants) {
    EXPECT_EQ(baudConstant(115200), static_cast<speed_t>(B115200));
    EXPECT_EQ(baudConstant(9600), static_cast<speed_t>(B9600));
    EXPECT_EQ(baudConstant(4000000), static_cast<speed_t>(B4000000));
    EXPECT_EQ(baudConstant(12345), static_cast<speed_t>(B0));

    PtyDevice pty;
    const termios before = pty.slaveSettings();
    const termios s = lineSettings(before, 12345, 8, 0, 0);
    EXPECT_EQ(cfgetospeed(&s), cfgetospeed(&before)) << "an unknown rate keeps the speed found";
}

// ---- comport on a pseudo-terminal ----

class ComportTest : public ::testing::Test {
protected:
    PtyDevice Pty;
    PortLink Link{Pty.SlavePath};

    void SetUp() override { ASSERT_FALSE(Pty.SlavePath.empty()); }

    std::unique_ptr<comport> openPort(int32_t& portNo, uint32_t parity = 0, uint32_t stop = 0) {
        portNo = Link.PortNo;
        return std::make_unique<comport>(portNo, kBaud, 8, parity, stop);
    }
};

struct MissingCase {
    const char* name;
    std::optional<int32_t> portNo;  // none: the link's number
    const char* linkTarget;         // nullptr: no link
    PortOpenReason reason;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const MissingCase& c, std::ostream* os) {
    *os << c.name;
}

class ComportMissingTest : public ::testing::TestWithParam<MissingCase> {};

TEST_P(ComportMissingTest, LeavesPortAbsent) {
    const MissingCase& c = GetParam();
    std::optional<PortLink> link;
    if (c.linkTarget != nullptr)
        link.emplace(c.linkTarget);
    int32_t portNo = c.portNo.value_or(static_cast<int32_t>(getpid()));

    comport port(portNo, kBaud, 8, 0, 0);

    EXPECT_EQ(portNo, -1);
    EXPECT_FALSE(port.present());
    EXPECT_EQ(port.OpenFailure.Reason, c.reason) << openFailureText(port.OpenFailure);
    ASSERT_NE(port.Ring, nullptr) << "the ring exists even when the open failed";
    EXPECT_EQ(port.readAvailable(), kPortAbsent);
    EXPECT_EQ(port.readByte(), kPortAbsent);
    port.writeByte('x');
    EXPECT_EQ(port.TransferCount, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Devices, ComportMissingTest,
    ::testing::Values(
        MissingCase{"NumberZero", 0, nullptr, PortOpenReason::NoSuchDevice},
        MissingCase{"NegativeNumber", -3, nullptr, PortOpenReason::NoSuchDevice},
        MissingCase{"NoLinkNoTtyS", 1999999999, nullptr, PortOpenReason::NoSuchDevice},
        MissingCase{"DanglingLink", std::nullopt, "/dev/quorinmet-unplugged",
                    PortOpenReason::NoSuchDevice},
        MissingCase{"NotATerminal", std::nullopt, "/dev/null", PortOpenReason::NotSerial},
        // Commands written there would reach the system's console.
        MissingCase{"SystemConsole", std::nullopt, "/dev/console", PortOpenReason::SystemConsole}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ComportTest, NothingReceivedGivesOneThenZero) {
    int32_t portNo = 0;
    auto port = openPort(portNo);
    ASSERT_TRUE(port->present());
    EXPECT_EQ(portNo, Link.PortNo);
    EXPECT_EQ(port->readAvailable(), kNothingArrived);
    EXPECT_EQ(port->readByte(), 0);
    EXPECT_EQ(port->Ring->fillLevel(), 0u);
}

TEST_F(ComportTest, HundredWaitingBytesArriveInOrderThroughTheRing) {
    int32_t portNo = 0;
    auto port = openPort(portNo);
    ASSERT_TRUE(port->present());
    // Control characters a cooked line would act on (CR, XON, XOFF, ^C, ^D, DEL) must pass.
    std::string sent = std::string("\r\n\x11\x13\x03\x04\x7f\xff\x00", 9);
    for (int i = 0; sent.size() < 100; ++i)
        sent += static_cast<char>('A' + i % 26);
    Pty.send(sent);
    ASSERT_TRUE(Pty.waitForInput(100));

    EXPECT_EQ(port->readAvailable(), kDataReady);
    EXPECT_EQ(port->Ring->fillLevel(), 64u);
    EXPECT_EQ(port->readAvailable(), kDataReady);
    EXPECT_EQ(port->Ring->fillLevel(), 64u) << "a ring holding bytes leaves the port alone";
    int left = 0;
    ioctl(Pty.Slave, FIONREAD, &left);
    EXPECT_EQ(left, 36);

    std::string received;
    while (port->readAvailable() == kDataReady)
        received += static_cast<char>(port->readByte());
    EXPECT_EQ(received, sent);
    EXPECT_EQ(port->readByte(), 0);
}

TEST_F(ComportTest, SecondOpenFailsUntilTheFirstIsGone) {
    int32_t firstNo = 0;
    auto first = openPort(firstNo);
    ASSERT_TRUE(first->present());
    EXPECT_EQ(Pty.exclusiveFlag(), 1);

    int32_t secondNo = 0;
    auto second = openPort(secondNo);
    EXPECT_EQ(secondNo, -1);
    EXPECT_EQ(second->readAvailable(), kPortAbsent);
    second->writeByte('x');
    first->writeByte('!');
    EXPECT_EQ(Pty.receive(1), "!") << "the refused instance must send nothing";
    second.reset();
    EXPECT_EQ(Pty.exclusiveFlag(), 1) << "a refused instance must not release the holder's claim";

    first.reset();
    EXPECT_EQ(Pty.exclusiveFlag(), 0);
    int32_t thirdNo = 0;
    auto third = openPort(thirdNo);
    EXPECT_TRUE(third->present());
    EXPECT_EQ(thirdNo, Link.PortNo);
}

// How another program holds the device.
enum class Hold {
    Plain,     // opened without a lock (a terminal program, a modem manager probing it)
    Terminal,  // as its session's controlling terminal (a login line)
    Locked,    // with flock
    Marked,    // with the exclusive mark TIOCEXCL
    Port,      // as this program does (flock and the mark), and is then killed
    OtherEnd,  // the master and a slave descriptor, as the simulator does
};

struct HolderCase {
    const char* name;
    Hold how;
    PortOpenReason reason;  // what the port says while the holder runs
    const char* words;      // a part of the text the operator reads
};

class ComportOtherProgramTest : public ComportTest,
                                public ::testing::WithParamInterface<HolderCase> {
protected:
    // Starts a child that holds the slave; its pid, or -1.
    pid_t startHolder(Hold how) {
        int ready[2];
        if (pipe(ready) != 0)
            return -1;
        const pid_t child = fork();
        if (child == 0) {
            // Only what a foreign program would have: not the test's master or slave.
            if (how != Hold::OtherEnd) {
                close(Pty.Master);
                close(Pty.Slave);
            }
            if (how == Hold::Terminal)
                setsid();
            int fd =
                open(Pty.SlavePath.c_str(), how == Hold::Terminal ? O_RDWR : O_RDWR | O_NOCTTY);
            bool held = fd >= 0;
            if (how == Hold::Terminal) {
                held = held && ioctl(fd, TIOCSCTTY, 0) == 0;
                close(fd);  // the terminal stays the session's without a descriptor
            }
            if (how == Hold::Locked)
                held = held && flock(fd, LOCK_EX | LOCK_NB) == 0;
            if (how == Hold::Marked)
                held = held && ioctl(fd, TIOCEXCL) == 0;
            int32_t portNo = Link.PortNo;
            const std::optional<comport> port =
                how == Hold::Port ? std::make_optional<comport>(portNo, kBaud, 8, 0, 0)
                                  : std::nullopt;
            held = held && (!port || port->present());
            const char byte = held ? 1 : 0;
            [[maybe_unused]] const ssize_t written = write(ready[1], &byte, 1);
            pause();
            _exit(0);
        }
        close(ready[1]);
        char byte = 0;
        const bool started = read(ready[0], &byte, 1) == 1 && byte == 1;
        close(ready[0]);
        return started ? child : -1;
    }

    static void stopHolder(pid_t child) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
};

TEST_P(ComportOtherProgramTest, RefusedWhileHeldAndFreeOnceItHasEnded) {
    const HolderCase& c = GetParam();
    const pid_t child = startHolder(c.how);
    ASSERT_GT(child, 0);
    int32_t portNo = 0;
    auto port = openPort(portNo);
    EXPECT_EQ(port->OpenFailure.Reason, c.reason) << openFailureText(port->OpenFailure);
    const std::string text = openFailureText(port->OpenFailure);
    EXPECT_NE(text.find(c.words), std::string::npos) << text;
    if (c.reason == PortOpenReason::Opened) {
        EXPECT_TRUE(port->present());
        port.reset();
        stopHolder(child);
        return;
    }
    EXPECT_EQ(portNo, -1);
    EXPECT_FALSE(port->present());
    ASSERT_EQ(port->OpenFailure.Holders.size(), 1u) << text;
    EXPECT_EQ(port->OpenFailure.Holders[0].Pid, child);
    EXPECT_FALSE(port->OpenFailure.Holders[0].Name.empty());
    EXPECT_NE(text.find("(pid " + std::to_string(child) + ")"), std::string::npos) << text;
    EXPECT_NE(text.find(Pty.SlavePath), std::string::npos) << text;
    stopHolder(child);

    // A killed holder's exclusive mark outlives it, since the pseudo-terminal lives on with
    // its master; with nobody holding the device any more it is cleared, and said so.
    const bool markLeft = Pty.exclusiveFlag() == 1;
    EXPECT_EQ(markLeft, c.how == Hold::Marked || c.how == Hold::Port);
    testing::internal::CaptureStderr();
    port = openPort(portNo);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(port->present()) << "free once the other program has ended";
    EXPECT_EQ(port->OpenFailure.Reason, PortOpenReason::Opened);
    if (markLeft) {
        EXPECT_NE(said.find(Pty.SlavePath + " was marked for exclusive use by no running program"),
                  std::string::npos)
            << said;
    } else {
        EXPECT_EQ(said, "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Holders, ComportOtherProgramTest,
    ::testing::Values(
        HolderCase{"Plain", Hold::Plain, PortOpenReason::HeldByOther, "without a lock"},
        HolderCase{"Terminal", Hold::Terminal, PortOpenReason::ControllingTerminal,
                   "the controlling terminal of"},
        HolderCase{"Locked", Hold::Locked, PortOpenReason::InUse, "holds it locked"},
        HolderCase{"Marked", Hold::Marked, PortOpenReason::InUse, "holds it locked"},
        HolderCase{"KilledPort", Hold::Port, PortOpenReason::InUse, "holds it locked"},
        HolderCase{"OtherEndIsNoRival", Hold::OtherEnd, PortOpenReason::Opened, ""}),
    [](const auto& info) { return std::string(info.param.name); });

struct DeviceSettingsCase {
    const char* name;
    uint32_t parity;
    uint32_t stopBits;
    tcflag_t appliedParity;
    bool twoStopBits;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const DeviceSettingsCase& c, std::ostream* os) {
    *os << c.name;
}

class ComportSettingsTest : public ComportTest,
                            public ::testing::WithParamInterface<DeviceSettingsCase> {};

// A pty keeps speed and stop bits but forces CS8 and drops PARENB, so parity shows in the
// applied copy only; the framing itself is covered by LineSettingsTest.
TEST_P(ComportSettingsTest, AppliesRawSettingsAndRestoresTheFoundOnes) {
    const DeviceSettingsCase& c = GetParam();
    const termios found = Pty.slaveSettings();
    int32_t portNo = 0;
    auto port = openPort(portNo, c.parity, c.stopBits);
    ASSERT_TRUE(port->present());

    const termios now = Pty.slaveSettings();
    EXPECT_EQ(now.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(now.c_oflag & OPOST, 0u);
    EXPECT_EQ(now.c_iflag & (IXON | ICRNL), 0u);
    EXPECT_EQ(now.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(now.c_cflag & PARENB, 0u);
    EXPECT_EQ((now.c_cflag & CSTOPB) != 0, c.twoStopBits);
    EXPECT_EQ(cfgetispeed(&now), static_cast<speed_t>(B115200));
    EXPECT_EQ(cfgetospeed(&now), static_cast<speed_t>(B115200));
    EXPECT_EQ(now.c_cc[VMIN], 1);
    EXPECT_EQ(now.c_cc[VTIME], 0);
    EXPECT_EQ(port->AppliedSettings.c_cflag & (PARENB | PARODD | CMSPAR), c.appliedParity);
    EXPECT_TRUE(sameSettings(port->SavedSettings, found));

    port.reset();
    EXPECT_TRUE(sameSettings(Pty.slaveSettings(), found)) << "close puts the found settings back";
}

INSTANTIATE_TEST_SUITE_P(Codes, ComportSettingsTest,
                         ::testing::Values(DeviceSettingsCase{"NoParityOneStop", 0, 0, 0, false},
                                           DeviceSettingsCase{"EvenParity", 2, 0, PARENB, false},
                                           DeviceSettingsCase{"TwoStopBits", 0, 2, 0, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ComportTest, WrittenBytesReachTheInstrumentInOrderUntranslated) {
    int32_t portNo = 0;
    auto port = openPort(portNo);
    ASSERT_TRUE(port->present());
    const std::string message = std::string("ISet=125\r\n\xff\x00", 12);
    for (char ch : message) {
        port->writeByte(static_cast<uint8_t>(ch));
        EXPECT_EQ(port->TransferCount, 1u);
    }
    EXPECT_EQ(Pty.receive(message.size()), message);
}

// What a pty answers: TIOCOUTQ (always 0, the bytes go straight to the master), no line status.
TEST_F(ComportTest, PtyDrainsByTheOutputQueue) {
    int32_t portNo = 0;
    auto port = openPort(portNo);
    ASSERT_TRUE(port->present());
    EXPECT_TRUE(port->Drain.OutputQueue);
    EXPECT_FALSE(port->Drain.LineStatus);
}

TEST_F(ComportTest, TcdrainFallbackDeliversTheBytes) {
    int32_t portNo = 0;
    auto port = openPort(portNo);
    ASSERT_TRUE(port->present());
    port->Drain = DrainSupport{};
    for (char ch : std::string("VSense?\r"))
        port->writeByte(static_cast<uint8_t>(ch));
    EXPECT_EQ(Pty.receive(8), "VSense?\r");
}

// An instrument that stops reading: each write call gives up after its 10 ms limit, is retried
// once after 1 ms, and writeByte comes back.
TEST_F(ComportTest, WriteGivesUpWhenTheDeviceTakesNothing) {
    int32_t portNo = 0;
    auto port = openPort(portNo);
    ASSERT_TRUE(port->present());
    ASSERT_EQ(fcntl(Pty.Slave, F_SETFL, fcntl(Pty.Slave, F_GETFL) | O_NONBLOCK), 0);
    const std::vector<char> block(4096, 'f');
    for (;;) {
        while (write(Pty.Slave, block.data(), block.size()) > 0) {
        }
        pollfd ready{Pty.Slave, POLLOUT, 0};
        if (poll(&ready, 1, 50) == 0)
            break;
    }

    const auto start = Clock::now();
    port->writeByte('x');
    const auto elapsed = Clock::now() - start;
    EXPECT_EQ(port->TransferCount, 0u);
    EXPECT_GE(elapsed, milliseconds(21));
    EXPECT_LT(elapsed, milliseconds(1000));
}

// A stuck line: the message is abandoned after its first byte that could not be written, instead
// of 21 ms for every byte of it, so the tick stays short.
TEST_F(ComportTest, StuckLineAbandonsTheRestOfTheMessage) {
    int32_t portNo = 0;
    auto port = openPort(portNo);
    ASSERT_TRUE(port->present());
    ASSERT_EQ(fcntl(Pty.Slave, F_SETFL, fcntl(Pty.Slave, F_GETFL) | O_NONBLOCK), 0);
    const std::vector<char> block(4096, 'f');
    for (;;) {
        while (write(Pty.Slave, block.data(), block.size()) > 0) {
        }
        pollfd ready{Pty.Slave, POLLOUT, 0};
        if (poll(&ready, 1, 50) == 0)
            break;
    }
    CQuorinMetDevice device;
    BuildDefaultTable(device);
    const std::string message = chooseMessage(device);
    ASSERT_GE(message.size(), 10u) << "the first start-up write";
    BuildDefaultTable(device);

    const auto start = Clock::now();
    pollDevice(device, *port);
    const auto elapsed = Clock::now() - start;
    EXPECT_EQ(port->TransferCount, 0u);
    // One byte's two tries take 21 ms; the whole message would take over 200 ms.
    EXPECT_LT(elapsed, milliseconds(21) * 4);
    EXPECT_EQ(device.TxCount, 1) << "the message counts as sent, so the watchdog sees no reply";
}

// Unplugging: reads find nothing, writes fail at once with EIO instead of running into the
// 10 ms write limit, and the port can be destroyed.
TEST_F(ComportTest, UnpluggedDeviceReadsNothingAndWritesFailQuietly) {
    int32_t portNo = 0;
    auto port = openPort(portNo);
    ASSERT_TRUE(port->present());
    EXPECT_EQ(port->readAvailable(), kNothingArrived);
    EXPECT_FALSE(port->Gone) << "nothing arrived is not a hang-up";
    Pty.unplug();

    EXPECT_EQ(port->readAvailable(), kNothingArrived);
    EXPECT_TRUE(port->Gone) << "the hang-up is noticed at the first read";
    EXPECT_EQ(port->readByte(), 0);
    const auto start = Clock::now();
    port->writeByte('x');
    const auto elapsed = Clock::now() - start;
    EXPECT_EQ(port->TransferCount, 0u);
    // The time-out path takes at least 21 ms; the quiet failure only the 1 ms retry pause.
    EXPECT_LT(elapsed, milliseconds(20));
    port.reset();

    auto again = openPort(portNo);
    EXPECT_EQ(portNo, -1) << "the unplugged device is gone";
}

// A pseudo-terminal has no closing wait to set; the port opens all the same.
TEST_F(ComportTest, ClosingWaitIsLeftToDriversWithoutIt) {
    EXPECT_FALSE(setNoClosingWait(Pty.Slave));
    int32_t portNo = 0;
    auto port = openPort(portNo);
    EXPECT_TRUE(port->present());
}

TEST_F(ComportTest, DeviceBackUnderANewNameIsOpenedAgain) {
    int32_t portNo = 0;
    auto port = openPort(portNo);
    ASSERT_TRUE(port->present());
    Pty.unplug();
    port.reset();

    PtyDevice replugged;
    ASSERT_NE(replugged.SlavePath, Pty.SlavePath);
    Link.retarget(replugged.SlavePath);
    port = openPort(portNo);
    ASSERT_TRUE(port->present());
    EXPECT_EQ(portNo, Link.PortNo);
    replugged.send("OK\r");
    ASSERT_TRUE(replugged.waitForInput(3));
    std::string received;
    while (port->readAvailable() == kDataReady)
        received += static_cast<char>(port->readByte());
    EXPECT_EQ(received, "OK\r");
}

}  // namespace
