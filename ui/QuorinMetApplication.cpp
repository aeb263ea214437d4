// The application object with the error box around every event.
#include "ui/QuorinMetApplication.h"

#include "ui/ErrorBox.h"

QuorinMetApplication::QuorinMetApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName("QuorinMet");
}

bool QuorinMetApplication::notify(QObject* receiver, QEvent* event) {
    bool handled = false;
    runShowingErrors([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}
