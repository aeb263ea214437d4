// A program a test starts, its standard output on a pipe the test reads, ended with the test.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

class ChildProcess {
public:
    pid_t Pid = -1;
    // Read end of the program's standard output.
    int Output = -1;

    ChildProcess() = default;
    ~ChildProcess() {
        stop();
        if (Output >= 0)
            close(Output);
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts the program at path with the arguments; "NAME=value" entries in environment join
    // (or replace) the test's own, and a folder, when given, is its working folder. False when
    // it cannot be started.
    bool start(const std::string& path, const std::vector<std::string>& arguments,
               const std::vector<std::string>& environment = {}, const std::string& folder = {}) {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0)
            return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
        if (!folder.empty())
            posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());

        std::vector<std::string> argumentTexts = arguments;
        argumentTexts.insert(argumentTexts.begin(), path);
        std::vector<std::string> environmentTexts = environment;
        for (char** entry = environ; *entry != nullptr; ++entry)
            if (!isReplaced(*entry, environment))
                environmentTexts.emplace_back(*entry);
        std::vector<char*> argv = pointersTo(argumentTexts);
        std::vector<char*> envp = pointersTo(environmentTexts);

        const int result =
            posix_spawn(&Pid, path.c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        close(ends[1]);
        Output = ends[0];
        if (result != 0)
            Pid = -1;
        return result == 0;
    }

    // The next line of the program's output without its line feed; empty when no whole line
    // came within the limit.
    std::string readLine(std::chrono::milliseconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        size_t end = Pending.find('\n');
        while (end == std::string::npos && waitReadable(Output, deadline)) {
            char buffer[256];
            const ssize_t count = read(Output, buffer, sizeof buffer);
            if (count <= 0)
                break;
            Pending.append(buffer, static_cast<size_t>(count));
            end = Pending.find('\n');
        }
        if (end == std::string::npos)
            return {};
        std::string line = Pending.substr(0, end);
        Pending.erase(0, end + 1);
        return line;
    }

    bool signal(int signalNumber) const { return Pid > 0 && kill(Pid, signalNumber) == 0; }

    // Waits for the program to end: its exit code, 128 + the number of the signal that ended
    // it, or -1 when it still runs at the limit.
    int waitForExit(std::chrono::milliseconds limit) {
        if (Pid <= 0)
            return -1;
        // Through syscall: glibc 2.36's <sys/pidfd.h> does not declare pidfd_open extern "C".
        const int process = static_cast<int>(syscall(SYS_pidfd_open, Pid, 0));
        if (process < 0)
            return -1;
        const bool ended = waitReadable(process, std::chrono::steady_clock::now() + limit);
        close(process);
        int status = 0;
        if (!ended || waitpid(Pid, &status, 0) != Pid)
            return -1;
        Pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    // Kills the program if it still runs, and reaps it.
    void stop() {
        if (Pid <= 0)
            return;
        kill(Pid, SIGKILL);
        waitpid(Pid, nullptr, 0);
        Pid = -1;
    }

private:
    // Output read beyond the lines handed out.
    std::string Pending;

    static bool isReplaced(const char* entry, const std::vector<std::string>& environment) {
        const char* equals = std::strchr(entry, '=');
        const size_t nameLength = equals != nullptr ? static_cast<size_t>(equals - entry) + 1 : 0;
        for (const std::string& replacement : environment)
            if (nameLength > 0 && replacement.compare(0, nameLength, entry, nameLength) == 0)
                return true;
        return false;
    }

    static std::vector<char*> pointersTo(std::vector<std::string>& texts) {
        std::vector<char*> pointers;
        for (std::string& text : texts)
            pointers.push_back(text.data());
        pointers.push_back(nullptr);
        return pointers;
    }

    // Waits until fd is readable (a pidfd: the process has ended), looking at least once;
    // false at the deadline.
    static bool waitReadable(int fd, std::chrono::steady_clock::time_point deadline) {
        for (;;) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd wait{fd, POLLIN, 0};
            const int ready = poll(&wait, 1, left.count() > 0 ? static_cast<int>(left.count()) : 0);
            if (ready > 0)
                return true;
            if (left.count() <= 0 || (ready < 0 && errno != EINTR))
                return false;
        }
    }
};
