// The one-at-a-time error box.
#include "ui/ErrorBox.h"

#include <QApplication>
#include <QMessageBox>
#include <exception>

namespace {

ErrorPresenter Presenter;
bool BoxOpen = false;

void showMessageBox(const QString& message) {
    QMessageBox box(QMessageBox::Critical, QApplication::applicationName(), message,
                    QMessageBox::Ok);
    box.exec();
}

// Marks the box open for as long as the presenter runs, also when it throws.
class OpenBoxMark {
public:
    OpenBoxMark() { BoxOpen = true; }
    ~OpenBoxMark() { BoxOpen = false; }
    OpenBoxMark(const OpenBoxMark&) = delete;
    OpenBoxMark& operator=(const OpenBoxMark&) = delete;
};

}  // namespace

void showErrorBox(const QString& message) {
    if (BoxOpen)
        return;
    const OpenBoxMark mark;
    if (Presenter)
        Presenter(message);
    else
        showMessageBox(message);
}

void setErrorPresenter(ErrorPresenter presenter) {
    Presenter = std::move(presenter);
}

void runShowingErrors(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& error) {
        // Messages name files, whose names are in the local 8-bit encoding.
        showErrorBox(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        showErrorBox(QString());
    }
}
