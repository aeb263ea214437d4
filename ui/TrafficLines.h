// The rows of the traffic monitor: the log's lines that pass the filter, as a list model.
#pragma once

#include <QAbstractListModel>
#include <QColor>
#include <cstdint>
#include <deque>
#include <string>

#include "control/Session.h"
#include "control/TrafficLog.h"

// The view asks only for the rows it shows, so the cost of a redraw does not grow with the
// number of lines kept.
class TrafficLines : public QAbstractListModel {
public:
    static const QColor kSentColour;
    static const QColor kReceivedColour;

    // Times are told from the session's last port opening.
    TrafficLines(const TrafficLog& log, const Session& session, QObject* parent);

    // Drops the rows the log no longer keeps and adds the lines it took since the last call.
    void follow();
    // All rows again, for a new filter, time form or a cleared log.
    void rebuild(const std::string& filter, bool wallClock);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // The row's text form.
    std::string rowText(int row) const;

private:
    const TrafficEntry& entryOf(int row) const;

    const TrafficLog& Log;
    const Session& Link;
    std::string Filter;
    bool WallClock = false;
    // The rows, by line number: the count of lines the log had taken before that line.
    std::deque<uint64_t> Rows;
    // Lines of the log already looked at.
    uint64_t Followed = 0;
};
