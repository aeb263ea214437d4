// The application object with the error box around every event.
#include "ui/QuorinMetApplication.h"

#include "control/SafeStop.h"
#include "ui/ErrorBox.h"

QuorinMetApplication::QuorinMetApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName("QuorinMet");
}

bool QuorinMetApplication::notify(QObject* receiver, QEvent* event) {
    bool handled = false;
    // A run does not go on behind an error it may have left half done: it ends, keeping its
    // samples in its result file, and the heater is taken down.
    if (!runShowingErrors([&] { handled = QApplication::notify(receiver, event); }))
        endRunAfterError("an error ended it");
    return handled;
}
