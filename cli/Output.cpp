// The command line's output and messages.
#include "cli/Output.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/JsonText.h"

namespace {

// Writes a command's results to stdout and its messages to stderr, and remembers whether stdout
// took them. printLine hands the result of each write to noteWrite, which keeps the first errno;
// flushOutput turns that into text, so it belongs after the last print. reportFailure adds a JSON
// object only if setJsonOutput(true) came before it and printJsonObject has not printed yet. The
// flags are plain globals for the whole process, with no lock.
bool Json = false;
bool JsonPrinted = false;
bool StdoutWasClosed = false;
// errno of the first write to stdout that failed; 0 while none has.
int WriteError = 0;

void noteWrite(bool written) {
    // The first error is kept because it names the cause. An errno of 0 becomes EIO, since 0 here
    // means that no write failed.
    if (!written && WriteError == 0)
        WriteError = errno != 0 ? errno : EIO;
}

// Where stdout leads: a path, "pipe:[...]" or "socket:[...]".
std::string stdoutTarget() {
    char target[PATH_MAX];
    // readlink writes no terminating zero, so the string is built from the length it returns.
    const ssize_t length = readlink("/proc/self/fd/1", target, sizeof target);
    return length > 0 ? std::string(target, static_cast<size_t>(length)) : "unknown";
}

}  // namespace

void guardStandardStreams() {
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // Read-only, stdout refuses every write with EBADF.
        const int stand = open("/dev/null", fd == STDERR_FILENO ? O_WRONLY : O_RDONLY);
        // open returns the lowest free descriptor, so the loop's rising order usually gives fd
        // itself; dup2 covers the other case.
        if (stand >= 0 && stand != fd) {
            dup2(stand, fd);
            close(stand);
        }
        StdoutWasClosed = StdoutWasClosed || fd == STDOUT_FILENO;
    }
}

void setJsonOutput(bool json) {
    Json = json;
}

void printLine(const std::string& text) {
    errno = 0;
    noteWrite(std::fwrite(text.data(), 1, text.size(), stdout) == text.size() &&
              std::fputc('\n', stdout) != EOF);
}

void printJsonObject(const std::string& object) {
    if (JsonPrinted)
        return;
    JsonPrinted = true;
    printLine(object);
}

void tellLine(const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
}

void reportError(const std::string& message) {
    std::fprintf(stderr, "quorinmet-cli: %s\n", message.c_str());
}

ExitCode reportFailure(const std::string& message, ExitCode code) {
    std::string line = message;
    for (char& c : line)
        if (c == '\n' || c == '\r')
            c = ' ';
    reportError(line);
    if (Json)
        printJsonObject("{\"error\": " + jsonString(line) +
                        ", \"exit\": " + std::to_string(static_cast<int>(code)) + "}");
    return code;
}

std::string flushOutput() {
    errno = 0;
    noteWrite(std::fflush(stdout) == 0);
    // ferror also catches a failed write to stdout that did not go through noteWrite.
    if (WriteError == 0 && std::ferror(stdout) == 0)
        return {};
    if (StdoutWasClosed)
        return "cannot write standard output: it was closed";
    return "cannot write standard output (" + stdoutTarget() +
           "): " + std::strerror(WriteError != 0 ? WriteError : EIO);
}
