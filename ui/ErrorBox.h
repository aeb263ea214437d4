// The error box that shows the operator an error escaping an event, one box at a time.
#pragma once

#include <QString>
#include <functional>

// Shows how a message reaches the operator; the default is a modal message box.
using ErrorPresenter = std::function<void(const QString& message)>;

// Shows the message unless an error box is already open: a failing timer tick would otherwise
// stack a new box on the open one every 20 ms.
void showErrorBox(const QString& message);

// Replaces the presenter (tests record the messages); an empty one restores the message box.
void setErrorPresenter(ErrorPresenter presenter);

// Runs an event's handler and shows an exception escaping it in the error box, one that is not
// a std::exception with an empty message.
void runShowingErrors(const std::function<void()>& handler);

// The handler as a slot that runs it under runShowingErrors. Qt is not exception-safe: an
// exception unwinding through its frames skips their clean-ups (the event being dispatched
// leaks), so what a slot throws must be caught before it gets back into Qt.
inline auto showingErrors(std::function<void()> handler) {
    return [handler = std::move(handler)] { runShowingErrors(handler); };
}
