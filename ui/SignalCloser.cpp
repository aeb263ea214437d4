// The self-pipe between the termination signals and the event loop.
#include "ui/SignalCloser.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QWidget>
#include <array>
#include <cerrno>
#include <csignal>

#include "ui/ErrorBox.h"

namespace {

constexpr std::array<int, 4> kCloseSignals = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};

int PipeRead = -1;
int PipeWrite = -1;

void onSignal(int signalNumber) {
    const int savedErrno = errno;
    const auto byte = static_cast<char>(signalNumber);
    // A full pipe already holds a pending close, so a failed write loses nothing.
    [[maybe_unused]] const ssize_t written = write(PipeWrite, &byte, 1);
    errno = savedErrno;
}

void setHandlers(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : kCloseSignals)
        sigaction(signalNumber, &action, nullptr);
}

}  // namespace

SignalCloser::SignalCloser() {
    std::array<int, 2> ends{};
    if (pipe2(ends.data(), O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    PipeRead = ends[0];
    PipeWrite = ends[1];
    setHandlers(onSignal);
    // A write into a pipe nobody reads fails where it is made; it does not end the program.
    std::signal(SIGPIPE, SIG_IGN);
}

void SignalCloser::closeOnSignal(QWidget* window) {
    Window = window;
    if (PipeRead == -1 || Notifier != nullptr)
        return;
    Notifier = new QSocketNotifier(PipeRead, QSocketNotifier::Read, this);
    connect(Notifier, &QSocketNotifier::activated, this, &SignalCloser::closeWindow);
}

SignalCloser::~SignalCloser() {
    sendErrorsToBoxes();
    if (PipeRead == -1)
        return;
    setHandlers(SIG_DFL);
    delete Notifier;
    ::close(PipeRead);
    ::close(PipeWrite);
    PipeRead = PipeWrite = -1;
}

void SignalCloser::closeWindow() {
    // Several signals may have arrived; one close serves them all.
    std::array<char, 16> bytes{};
    while (read(PipeRead, bytes.data(), bytes.size()) > 0)
        continue;
    sendErrorsToStandardError();
    Window->close();
    if (errorsPrinted()) {
        ExitCode = 1;
        QCoreApplication::exit(ExitCode);
    }
}
