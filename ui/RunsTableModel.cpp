// The lazily fetched table of catalogue runs: its columns, its pages and its sorting.
#include "ui/RunsTableModel.h"

#include <QTimer>
#include <array>
#include <chrono>
#include <functional>

#include "catalogue/Catalogue.h"
#include "ui/RunsCatalogue.h"

namespace {

// The wait between two looks at the catalogue's version, and between two checks of whether a query
// has come in.
constexpr std::chrono::milliseconds kFollowInterval{250};

// A column of the table: its heading, what the heading's tool tip says, the catalogue's sort
// column and the text of a run.
struct RunsColumn {
    QString Heading;
    QString Tip;
    // The name sort() puts in the query and columnOf looks up; it must differ between columns, as
    // columnOf takes the first match.
    std::string Sort;
    std::function<QString(const CatalogueRun&)> Text;
    bool Number = false;  // right-aligned
};

// Headings of kFigureColumns, in its order, short enough for the page's width.
constexpr std::array<const char*, kFigureColumns.size()> kFigureHeadings = {
    "Rth K/mW", "R0 Ohm", "P(Tw) mW", "Tmax °C", "Tau app s", "Tau th s", "Ramb Ohm"};

QString text(const std::string& value) {
    return QString::fromStdString(value);
}

// "2026-12-18T03:24:00Z" as "2026-12-18 03:24:00".
QString timeText(const std::string& iso) {
    QString shown = text(iso);
    shown.replace('T', ' ');
    shown.remove('Z');
    return shown;
}

// A figure to 5 significant digits: the table is for reading, the CSV keeps them all.
QString figureShown(const std::optional<double>& value) {
    // 0.0312345678 is shown as 0.031235. A figure the run does not have gives an empty cell, not a
    // zero.
    return value ? QString::number(*value, 'g', 5) : QString();
}

// The table is built once, at the first call, and shared by all models. The figures follow the
// eight fixed columns, so figure i stands in column 8 + i.
const std::vector<RunsColumn>& columns() {
    static const std::vector<RunsColumn> table = [] {
        std::vector<RunsColumn> made = {
            {"Id", "The catalogue's number of the run", "id",
             [](const CatalogueRun& run) { return QString::number(run.Id); }, true},
            {"Kind", "ambient, cv or transient", "kind",
             [](const CatalogueRun& run) { return text(run.Kind); }},
            {"Ended (UTC)", "When the run ended", "ended",
             [](const CatalogueRun& run) { return timeText(run.Ended); }},
            {"Outcome", "How the run ended (empty when only its files told of it)", "outcome",
             [](const CatalogueRun& run) { return text(run.Outcome); }},
            {"Samples", "Rows recorded", "samples",
             [](const CatalogueRun& run) { return QString::number(run.Samples); }, true},
            {"Heater", "The heater's identifier", "heater",
             [](const CatalogueRun& run) { return text(run.Context.Heater); }},
            {"Tags", "The run's tags", "tags",
             [](const CatalogueRun& run) { return text(run.Tags); }},
            {"Notes", "The operator's notes", "notes",
             [](const CatalogueRun& run) { return text(run.Notes); }},
        };
        // Each lambda copies i, as it is called long after the loop has ended.
        for (size_t i = 0; i < kFigureColumns.size(); ++i)
            made.push_back({kFigureHeadings[i], kFigureColumns[i].Column, kFigureColumns[i].Column,
                            [i](const CatalogueRun& run) { return figureShown(run.Figures[i]); },
                            true});
        return made;
    }();
    return table;
}

// What one query's answer holds: the count, the first page and the catalogue's data version.
struct Answer {
    int64_t Total = 0;
    std::vector<CatalogueRun> Rows;
    int64_t Version = 0;
};

}  // namespace

RunsTableModel::RunsTableModel(RunsCatalogue& catalogue, QObject* parent)
    : QAbstractTableModel(parent), Source(catalogue) {}

// Query changes at once while the old rows stay until the answer is in. Raising Generation makes
// answers to earlier requests stale: they return without touching the rows or Asking, which by
// then belongs to the newer request.
void RunsTableModel::setQuery(const RunQuery& query) {
    Query = query;
    const uint64_t generation = ++Generation;
    Asking = true;
    Source.ask<Answer>(
        [query](Catalogue& catalogue) {
            // The version first: a change made while the rows are read is seen next time.
            Answer answer;
            answer.Version = catalogue.dataVersion();
            answer.Total = catalogue.count(query);
            answer.Rows = catalogue.page(query, 0, kPageRows);
            return answer;
        },
        [this, generation](Answer answer) {
            if (generation != Generation)
                return;
            Asking = false;
            beginResetModel();
            Rows = std::move(answer.Rows);
            Total = answer.Total;
            SeenVersion = answer.Version;
            endResetModel();
            emit loaded();
        },
        refusal(generation));
}

// Makes the failure handler shared by setQuery and fetchMore. Clearing Asking lets the view fetch
// again after a refusal; the rows already held stay.
std::function<void(const std::string&)> RunsTableModel::refusal(uint64_t generation) {
    return [this, generation](const std::string& sentence) {
        if (generation != Generation)
            return;
        Asking = false;
        emit failed(QString::fromStdString(sentence));
    };
}

// Waiting for a query uses up no try: the same count is handed on, and only checkVersion lowers
// it.
void RunsTableModel::refreshWhenChanged(int tries) {
    if (tries <= 0)
        return;
    // A query under way may have read the catalogue before the change: look once it is in.
    if (Asking)
        QTimer::singleShot(kFollowInterval, this, [this, tries] { refreshWhenChanged(tries); });
    else
        checkVersion(tries);
}

// Asks only for the version, so the rows are left alone while it equals SeenVersion. Asking stays
// as it was, and Generation is read but not raised, so a setQuery before the answer ends this
// round of looks. With tries at 1 an unchanged version ends it without a timer. A refusal is
// dropped, as the handler is empty, and no further look follows.
void RunsTableModel::checkVersion(int tries) {
    const uint64_t generation = Generation;
    Source.ask<int64_t>([](Catalogue& catalogue) { return catalogue.dataVersion(); },
                        [this, generation, tries](int64_t version) {
                            if (generation != Generation)
                                return;
                            if (version != SeenVersion)
                                refresh();
                            else if (tries > 1)
                                QTimer::singleShot(kFollowInterval, this, [this, tries] {
                                    refreshWhenChanged(tries - 1);
                                });
                        },
                        {});
}

// Puts a changed run in place without asking the catalogue, and with no reset, so the selection
// stays. A run not among the loaded rows changes nothing.
void RunsTableModel::replaceRun(const CatalogueRun& run) {
    for (size_t row = 0; row < Rows.size(); ++row)
        if (Rows[row].Id == run.Id) {
            Rows[row] = run;
            emit dataChanged(index(static_cast<int>(row), 0),
                             index(static_cast<int>(row), columnCount() - 1));
        }
}

// Returns -1 for a name no column has; "ended" gives 2.
int RunsTableModel::columnOf(const std::string& sortColumn) {
    const auto& table = columns();
    for (size_t i = 0; i < table.size(); ++i)
        if (table[i].Sort == sortColumn)
            return static_cast<int>(i);
    return -1;
}

// Counts the rows loaded, not Total. A cell has no children in a flat table, so a valid parent
// gives 0.
int RunsTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(Rows.size());
}

int RunsTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns().size());
}

QVariant RunsTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    const CatalogueRun& shown = run(index.row());
    if (role == Qt::DisplayRole)
        return columns()[static_cast<size_t>(index.column())].Text(shown);
    // The tip is the same on each cell of the row: the result file, or the run's detail when it
    // has none.
    if (role == Qt::ToolTipRole)
        return QString::fromStdString(shown.ResultFile.empty() ? shown.Detail : shown.ResultFile);
    if (role == Qt::TextAlignmentRole && columns()[static_cast<size_t>(index.column())].Number)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant RunsTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return {};
    if (role == Qt::DisplayRole)
        return columns()[static_cast<size_t>(section)].Heading;
    if (role == Qt::ToolTipRole)
        return columns()[static_cast<size_t>(section)].Tip;
    return {};
}

// The view asks this as it is scrolled. Asking allows one request at a time; a second one before
// the first answer would use the same offset and add its rows twice.
bool RunsTableModel::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && !Asking && static_cast<int64_t>(Rows.size()) < Total;
}

void RunsTableModel::fetchMore(const QModelIndex& parent) {
    if (!canFetchMore(parent))
        return;
    Asking = true;
    const uint64_t generation = Generation;
    // With 100 rows held the next page starts at offset 100.
    const auto offset = static_cast<int64_t>(Rows.size());
    Source.ask<std::vector<CatalogueRun>>(
        [query = Query, offset](Catalogue& catalogue) {
            return catalogue.page(query, offset, kPageRows);
        },
        [this, generation](std::vector<CatalogueRun> page) {
            if (generation != Generation)
                return;
            Asking = false;
            // Without the new Total canFetchMore would stay true and the view could ask again and
            // again.
            if (page.empty()) {
                // Runs went meanwhile: the count no longer holds.
                Total = static_cast<int64_t>(Rows.size());
                return;
            }
            const int first = rowCount();
            // The last row is inclusive: 100 held and 50 read announce 100 to 149, before Rows
            // grows.
            beginInsertRows({}, first, first + static_cast<int>(page.size()) - 1);
            for (CatalogueRun& run : page)
                Rows.push_back(std::move(run));
            endInsertRows();
            emit pageFetched();
        },
        refusal(generation));
}

// The catalogue sorts, not the model, as Rows may be only part of the runs. setQuery then starts
// again from the first page.
void RunsTableModel::sort(int column, Qt::SortOrder order) {
    if (column < 0 || column >= columnCount())
        return;
    RunQuery query = Query;
    query.SortColumn = columns()[static_cast<size_t>(column)].Sort;
    query.Descending = order == Qt::DescendingOrder;
    setQuery(query);
}
