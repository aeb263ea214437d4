// Closes the main window as the operator would when SIGTERM, SIGINT, SIGHUP or SIGQUIT arrives.
#pragma once

#include <QObject>

class QSocketNotifier;
class QWidget;

// The signal handler only writes the signal number into a pipe; the event loop reads it and
// closes the window, so the close handler runs on the GUI thread and writes the settings. The
// handlers are in place from construction, before the window exists (its construction already
// drives the instrument): a signal that arrives then waits in the pipe until the window is given.
// Nobody is there to press OK: errors then go to standard error, and an error makes the
// program's exit code 1 (see exitCode). One instance at a time; it restores the default
// handlers when destroyed.
class SignalCloser : public QObject {
public:
    SignalCloser();
    ~SignalCloser() override;
    SignalCloser(const SignalCloser&) = delete;
    SignalCloser& operator=(const SignalCloser&) = delete;

    // 1 when a signal close printed an error, else 0: what the program returns after it.
    int exitCode() const { return ExitCode; }
    // The window a signal closes, from the next pass of the event loop on.
    void closeOnSignal(QWidget* window);

private:
    void closeWindow();

    QWidget* Window = nullptr;
    QSocketNotifier* Notifier = nullptr;
    int ExitCode = 0;
};
