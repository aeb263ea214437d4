// The runs of the catalogue as a table that fetches them a page at a time: the count and the
// first page when the query changes, the next page when the view scrolls near the end.
#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "catalogue/CatalogueRun.h"
#include "catalogue/RunQuery.h"

class RunsCatalogue;

class RunsTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    // Rows asked for at a time: a few screens of the table.
    static constexpr int kPageRows = 200;

    RunsTableModel(RunsCatalogue& catalogue, QObject* parent = nullptr);

    // Asks the catalogue for the query's count and first page; the rows shown go when they come.
    void setQuery(const RunQuery& query);
    const RunQuery& query() const { return Query; }
    // Asks the same query again (the catalogue changed).
    void refresh() { setQuery(Query); }
    // Asks again if another program or thread has changed the catalogue since the last answer;
    // with tries above 1 it looks again every kFollowInterval until it has, at most that often
    // (a run's row is written a moment after its end).
    void refreshWhenChanged(int tries);
    // Runs the query matches, of which rowCount() are fetched so far.
    int64_t total() const { return Total; }
    // A query or a page is being asked for.
    bool asking() const { return Asking; }
    const CatalogueRun& run(int row) const { return Rows[static_cast<size_t>(row)]; }
    // Shows the row as edited (tags, notes), where it is among the fetched ones.
    void replaceRun(const CatalogueRun& run);
    // The column that shows the catalogue's sort column of that name; -1 for none.
    static int columnOf(const std::string& sortColumn);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    // The catalogue sorts: the query is asked again in that order.
    void sort(int column, Qt::SortOrder order) override;

signals:
    // The count and the first page of the query are shown.
    void loaded();
    // A further page is shown.
    void pageFetched();
    // The catalogue refused a query: the sentence why.
    void failed(const QString& sentence);

private:
    void checkVersion(int tries);
    // What a refused query or page does: tells the sentence, unless a newer query was asked.
    std::function<void(const std::string&)> refusal(uint64_t generation);

    RunsCatalogue& Source;
    RunQuery Query;
    uint64_t Generation = 0;  // counts the queries, so the answers to an older one are dropped
    std::vector<CatalogueRun> Rows;
    int64_t Total = 0;
    int64_t SeenVersion = -1;  // the catalogue's data version at the last answer
    bool Asking = false;
};
