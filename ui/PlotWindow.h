// The resizable window of its own that the Plot page can move into.
#pragma once

#include <QWidget>
#include <functional>

class PlotWindow : public QWidget {
    Q_OBJECT

public:
    // A top-level window owned by parent; closing it calls closing instead of hiding it away.
    PlotWindow(QWidget* parent, std::function<void()> closing);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::function<void()> Closing;
};
