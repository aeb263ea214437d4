// The application object, whose event dispatch turns an escaping exception into an error box.
#pragma once

#include <QApplication>

class QuorinMetApplication : public QApplication {
public:
    QuorinMetApplication(int& argc, char** argv);

    // Dispatches the event; an exception thrown by its handler is shown in the error box (a
    // non-standard one with an empty message), the rest of that handler is skipped and the
    // program carries on. The last resort: slots catch their own (showingErrors).
    bool notify(QObject* receiver, QEvent* event) override;
};
