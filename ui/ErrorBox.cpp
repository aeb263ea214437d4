// The queue of error boxes, shown one at a time without holding the event loop.
#include "ui/ErrorBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <algorithm>
#include <cstdio>
#include <deque>
#include <exception>

namespace {

ErrorPresenter Presenter;
std::deque<QString> Waiting;
// The message of the box on screen; set while a presenter runs or a message box is open.
bool BoxOpen = false;
QString OpenMessage;
QPointer<QMessageBox> OpenBox;
bool ToStandardError = false;
bool Printed = false;

void printError(const QString& message) {
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    std::fflush(stderr);
    Printed = true;
}

void showNext();

void boxClosed() {
    BoxOpen = false;
    OpenMessage.clear();
    showNext();
}

void openMessageBox(const QString& message) {
    auto* box = new QMessageBox(QMessageBox::Critical, QApplication::applicationName(), message,
                                QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(box, &QMessageBox::finished, [] { boxClosed(); });
    OpenBox = box;
    // Window-modal for the operator, but open() returns at once: the timer keeps ticking.
    box->open();
}

void showNext() {
    if (BoxOpen || Waiting.empty())
        return;
    BoxOpen = true;
    OpenMessage = Waiting.front();
    Waiting.pop_front();
    if (!Presenter) {
        openMessageBox(OpenMessage);
        return;
    }
    {
        // A presenter that throws still counts as closed.
        struct CloseMark {
            ~CloseMark() {
                BoxOpen = false;
                OpenMessage.clear();
            }
        } closeMark;
        Presenter(OpenMessage);
    }
    showNext();
}

}  // namespace

void showErrorBox(const QString& message) {
    if (ToStandardError) {
        printError(message);
        return;
    }
    if ((BoxOpen && message == OpenMessage) ||
        std::find(Waiting.begin(), Waiting.end(), message) != Waiting.end())
        return;
    Waiting.push_back(message);
    showNext();
}

void setErrorPresenter(ErrorPresenter presenter) {
    Presenter = std::move(presenter);
}

bool sendErrorsToStandardError() {
    ToStandardError = true;
    if (BoxOpen)
        printError(OpenMessage);
    for (const QString& message : Waiting)
        printError(message);
    Waiting.clear();
    if (OpenBox) {
        // Closing the box must not open the next one.
        OpenBox->disconnect();
        OpenBox->close();
    }
    BoxOpen = false;
    OpenMessage.clear();
    // Those were shown already; errorsPrinted tells only of errors from now on.
    const bool printed = Printed;
    Printed = false;
    return printed;
}

void sendErrorsToBoxes() {
    ToStandardError = false;
    Printed = false;
}

bool errorsPrinted() {
    return Printed;
}

bool runShowingErrors(const std::function<void()>& handler) {
    try {
        handler();
        return true;
    } catch (const std::exception& error) {
        // Messages name files, whose names are in the local 8-bit encoding.
        showErrorBox(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        showErrorBox(QString());
    }
    return false;
}
