// The resizable window of its own that the Plot page can move into.
#include "ui/PlotWindow.h"

#include <QCloseEvent>
#include <QVBoxLayout>

PlotWindow::PlotWindow(QWidget* parent, std::function<void()> closing)
    : QWidget(parent, Qt::Window), Closing(std::move(closing)) {
    setObjectName("PlotWindow");
    setWindowTitle("QuorinMet Plot");
    setAccessibleName("Plot window");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

void PlotWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    if (Closing)
        Closing();
}
