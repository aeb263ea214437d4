// The traffic monitor's rows over the traffic log.
#include "ui/TrafficLines.h"

#include "ui/TrafficRowDelegate.h"

// Presents a filtered part of the log without copying its text: a row is just a line number, and
// the text and colour are looked up when asked for. Line numbers keep their meaning while old
// lines drop out of the log, so the place of a line is worked out afresh from the oldest number
// kept. The owner has to call follow for the rows to catch up with the log.
const QColor TrafficLines::kSentColour(0, 0, 160);
const QColor TrafficLines::kReceivedColour(0, 110, 0);

TrafficLines::TrafficLines(const TrafficLog& log, const Session& session, QObject* parent)
    : QAbstractListModel(parent), Log(log), Link(session) {}

void TrafficLines::follow() {
    // Line number of the oldest line the log still keeps.
    const uint64_t oldest = Log.added() - Log.size();
    // Rows are in ascending order, so the dropped ones are all at the front.
    size_t gone = 0;
    while (gone < Rows.size() && Rows[gone] < oldest)
        ++gone;
    if (gone > 0) {
        beginRemoveRows(QModelIndex(), 0, static_cast<int>(gone) - 1);
        Rows.erase(Rows.begin(), Rows.begin() + static_cast<std::ptrdiff_t>(gone));
        endRemoveRows();
    }
    std::deque<uint64_t> fresh;
    // Lines that came and went between two calls are passed over: with 1200 taken, 1000 kept and
    // 150 followed, the loop starts at 200, not 150.
    for (uint64_t line = Followed > oldest ? Followed : oldest; line < Log.added(); ++line)
        if (namesVariable(Log.at(static_cast<size_t>(line - oldest)).Text, Filter))
            fresh.push_back(line);
    // Moved on even when no line passed the filter, so the next call does not test these again.
    Followed = Log.added();
    if (fresh.empty())
        return;
    const int first = static_cast<int>(Rows.size());
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(fresh.size()) - 1);
    Rows.insert(Rows.end(), fresh.begin(), fresh.end());
    endInsertRows();
}

void TrafficLines::rebuild(const std::string& filter, bool wallClock) {
    beginResetModel();
    Filter = filter;
    WallClock = wallClock;
    Rows.clear();
    // From 0, the follow below tests every line still kept against the new filter.
    Followed = 0;
    endResetModel();
    follow();
}

int TrafficLines::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(Rows.size());
}

const TrafficEntry& TrafficLines::entryOf(int row) const {
    const uint64_t oldest = Log.added() - Log.size();
    return Log.at(static_cast<size_t>(Rows[static_cast<size_t>(row)] - oldest));
}

std::string TrafficLines::rowText(int row) const {
    return formatTrafficLine(entryOf(row), Link.portOpenedUs(), WallClock);
}

QVariant TrafficLines::data(const QModelIndex& index, int role) const {
    // A row the log has dropped since the last follow is left blank until then.
    if (!index.isValid() || index.row() >= rowCount() ||
        Rows[static_cast<size_t>(index.row())] < Log.added() - Log.size())
        return {};
    if (role == Qt::DisplayRole)
        // Escaped text is plain ASCII.
        return QString::fromLatin1(rowText(index.row()));
    if (role == TrafficRowDelegate::kLineNumberRole)
        return QVariant::fromValue(static_cast<quint64>(Rows[static_cast<size_t>(index.row())]));
    if (role == Qt::ForegroundRole)
        return entryOf(index.row()).Direction == LineDirection::Sent ? kSentColour
                                                                     : kReceivedColour;
    return {};
}
