// The error box that shows the operator an error escaping an event, one box at a time.
#pragma once

#include <QString>
#include <functional>

// Shows how a message reaches the operator; the default is a message box that does not hold
// the event loop (the 20 ms cycle goes on while it is open). A presenter set by
// setErrorPresenter counts as closed when it returns.
using ErrorPresenter = std::function<void(const QString& message)>;

// Queues the message and returns at once: one box is open at a time, the next one opens when
// it is closed. A message equal to the open one or to one already waiting is dropped, so a
// failing timer tick does not queue a box every 20 ms.
void showErrorBox(const QString& message);

// Replaces the presenter (tests record the messages); an empty one restores the message box.
void setErrorPresenter(ErrorPresenter presenter);

// From now on every error goes to standard error instead of a box, including the open box's
// and the waiting ones, and the open box is closed: a program closed by a signal has nobody to
// press OK. True when this printed an error; errorsPrinted tells only of later ones.
bool sendErrorsToStandardError();
// Back to boxes (tests, or the end of a signal close).
void sendErrorsToBoxes();
// True when an error went to standard error since sendErrorsToStandardError.
bool errorsPrinted();

// Runs an event's handler and shows an exception escaping it in the error box, one that is not
// a std::exception with an empty message. False when one escaped.
bool runShowingErrors(const std::function<void()>& handler);

// The handler as a slot that runs it under runShowingErrors. Qt is not exception-safe: an
// exception unwinding through its frames skips their clean-ups (the event being dispatched
// leaks), so what a slot throws must be caught before it gets back into Qt.
inline auto showingErrors(std::function<void()> handler) {
    return [handler = std::move(handler)] { runShowingErrors(handler); };
}
