// The traffic monitor: a window listing the lines the link sends and receives.
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>

#include "control/TrafficLog.h"

class QCheckBox;
class Session;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QTimer;
class TrafficLines;
class TrafficRowDelegate;

// Keeps the last 10,000 lines while it is shown and takes the new ones into its list at most ten
// times a second; only the rows in sight are drawn. Hidden, it does not watch the link at all.
// Sent lines are drawn in one colour, received ones in another; bytes that are not text are shown
// escaped.
class TrafficMonitor : public QWidget {
public:
    explicit TrafficMonitor(const Session& session, QWidget* parent = nullptr);

    static constexpr int kRedrawMs = 100;
    // While every redraw would bring in more lines than the view shows, only every third
    // redraw draws: the lines scroll past unread either way.
    static constexpr int kFloodRedrawEvery = 3;

    QLineEdit* Filter = nullptr;
    QCheckBox* Pause = nullptr;
    QCheckBox* WallClock = nullptr;
    QPushButton* Clear = nullptr;
    QPushButton* Save = nullptr;
    QLabel* Counts = nullptr;
    QListView* Lines = nullptr;

    // The save dialog: the chosen file's name, or empty when cancelled. Tests replace it.
    std::function<QString()> SaveDialog;

    // Takes in what arrived since the last redraw (the timer calls it).
    void redraw();
    // The colour a shown row is drawn in.
    QColor rowColour(int row) const;
    // The lines the view shows (the filter applied), in their text form, one per line.
    QString shownText() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void rebuild();
    void saveToFile();
    void showCounts();

    TrafficLog Log;
    TrafficLines* Model = nullptr;
    TrafficRowDelegate* Rows = nullptr;
    QTimer* RedrawTimer = nullptr;
    uint64_t RedrawnAt = 0;  // the log's count of lines at the last redraw
    int FloodedRedraws = 0;  // redraws in a row that found more lines than the view shows
};
