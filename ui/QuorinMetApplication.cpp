// The application object with the error box around every event.
#include "ui/QuorinMetApplication.h"

#include <exception>

#include "ui/ErrorBox.h"

QuorinMetApplication::QuorinMetApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName("QuorinMet");
}

bool QuorinMetApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        // Messages name files, whose names are in the local 8-bit encoding.
        showErrorBox(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        showErrorBox(QString());
    }
    return false;
}
