// The test's side of a pseudo-terminal that stands in for the instrument's serial port, and the
// ports/COM<n> link through which the port under test finds it.
#pragma once

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include "platform/CNumeric.h"
#include "platform/ExecutablePath.h"

namespace linktest {

// How long a test waits for bytes to cross the pseudo-terminal.
constexpr auto kArrivalLimit = std::chrono::seconds(2);

// A pseudo-terminal standing in for a USB adapter: the test plays the instrument on the master;
// the port under test opens the slave by its path. The test keeps its own slave descriptor to
// look at the line settings, as a second program could.
struct PtyDevice {
    int Master = -1;
    int Slave = -1;
    std::string SlavePath;

    PtyDevice() {
        char name[128] = {};
        if (openpty(&Master, &Slave, name, nullptr, nullptr) == 0)
            SlavePath = name;
    }
    ~PtyDevice() {
        unplug();
        if (Slave >= 0)
            close(Slave);
    }
    PtyDevice(const PtyDevice&) = delete;
    PtyDevice& operator=(const PtyDevice&) = delete;

    // Closing the master is what unplugging an adapter looks like to the port.
    void unplug() {
        if (Master >= 0)
            close(Master);
        Master = -1;
    }
    termios slaveSettings() const {
        termios settings{};
        tcgetattr(Slave, &settings);
        return settings;
    }
    void send(const std::string& bytes) const {
        ASSERT_EQ(write(Master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // Waits until the slave's input holds count bytes (the pty hands bytes over asynchronously).
    bool waitForInput(int count) const {
        const auto deadline = std::chrono::steady_clock::now() + kArrivalLimit;
        int held = 0;
        while (ioctl(Slave, FIONREAD, &held) == 0 && held < count &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return held >= count;
    }
    // The next count bytes the port sent, or fewer when they do not come.
    std::string receive(size_t count) const {
        std::string bytes;
        const auto deadline = std::chrono::steady_clock::now() + kArrivalLimit;
        while (bytes.size() < count && std::chrono::steady_clock::now() < deadline) {
            pollfd ready{Master, POLLIN, 0};
            if (poll(&ready, 1, 10) != 1)
                continue;
            char buffer[256];
            const ssize_t n = read(Master, buffer, std::min(sizeof buffer, count - bytes.size()));
            if (n > 0)
                bytes.append(buffer, static_cast<size_t>(n));
        }
        return bytes;
    }
    int exclusiveFlag() const {
        int flag = -1;
        ioctl(Slave, TIOCGEXCL, &flag);
        return flag;
    }
};

// ports/COM<pid> next to the test executable: the process id keeps test processes that run at
// the same time apart.
struct PortLink {
    int32_t PortNo = static_cast<int32_t>(getpid());
    std::string Path;

    explicit PortLink(const std::string& target) {
        const std::string folder = platform::executableDir() + "ports";
        mkdir(folder.c_str(), 0755);
        Path = folder + "/COM" + platform::integerText(PortNo);
        retarget(target);
    }
    ~PortLink() { unlink(Path.c_str()); }
    PortLink(const PortLink&) = delete;
    PortLink& operator=(const PortLink&) = delete;

    void retarget(const std::string& target) {
        unlink(Path.c_str());
        EXPECT_EQ(symlink(target.c_str(), Path.c_str()), 0) << Path;
    }
};

}  // namespace linktest
