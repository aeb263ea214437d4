// Closes the main window as the operator would when SIGTERM, SIGINT, SIGHUP or SIGQUIT arrives.
#pragma once

#include <QObject>

class QSocketNotifier;
class QWidget;

// The signal handler only writes the signal number into a pipe; the event loop reads it and
// closes the window, so the close handler runs on the GUI thread and writes the settings.
// Nobody is there to press OK: errors then go to standard error, and an error makes the
// program's exit code 1 (see exitCode). One instance at a time; it restores the default
// handlers when destroyed.
class SignalCloser : public QObject {
public:
    explicit SignalCloser(QWidget* window);
    ~SignalCloser() override;
    SignalCloser(const SignalCloser&) = delete;
    SignalCloser& operator=(const SignalCloser&) = delete;

    // 1 when a signal close printed an error, else 0: what the program returns after it.
    int exitCode() const { return ExitCode; }

private:
    void closeWindow();

    QWidget* Window;
    QSocketNotifier* Notifier = nullptr;
    int ExitCode = 0;
};
