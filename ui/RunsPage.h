// The Runs page: the run catalogue as a table to search, sort and page through, and what can be
// done with the runs chosen in it (overlay in the plot, compare, run again, tags and notes,
// export, rescan a folder).
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/CatalogueRun.h"
#include "control/SessionEvent.h"
#include "ui/RunsCatalogue.h"

class QComboBox;
class QDialog;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableView;
class QTimer;
class RunsTableModel;
class WorkerThread;

class RunsPage : public QWidget {
    Q_OBJECT

public:
    explicit RunsPage(QWidget* parent = nullptr);
    ~RunsPage() override;
    RunsPage(const RunsPage&) = delete;
    RunsPage& operator=(const RunsPage&) = delete;

    // The catalogue's file, opened when the page is first shown (empty: there is none), and
    // tried again each time it is shown while it cannot be opened.
    void setCatalogueFile(const std::string& path);
    // Opens it now, without waiting for the page to be shown; nothing while it is open.
    void openCatalogue();
    // The catalogue answered the opening; open() tells whether it can be read.
    bool opened() const { return Opened; }

    // A run's end: its row is written a moment later by the catalogue's follower, and shown.
    void onSessionEvent(const SessionEvent& event);

    // The filter boxes into the query; a figure range that does not parse is told instead.
    void applyFilter();
    // The runs chosen in the table, in table order.
    std::vector<CatalogueRun> chosenRuns() const;
    // The actions on them, as their buttons run them.
    void openInPlot();
    void compareChosen();
    void runAgain();
    void saveTagsAndNotes();
    void exportCsv();
    void rescan();
    void cancelRescan();
    bool rescanning() const { return Rescanning; }

    // Asked before the table's values are replaced; replaced by tests. True for yes.
    std::function<bool(const QString& question)> Confirm;
    // File dialogs, replaced by tests: the CSV file to write (given a suggested name) and the
    // folder to rescan (given where to start); empty when the operator cancels.
    std::function<QString(const QString& suggested)> SaveFileDialog;
    std::function<QString(const QString& folder)> FolderDialog;
    // Called on the rescan's thread as it reaches each file (done of them read), before it
    // looks whether it is to stop: where a test holds a rescan half way.
    std::function<void(size_t done)> RescanReached;

    // Controls, for the window's tests; each has an accessible name.
    QLabel* ProblemLabel = nullptr;  // why there is no catalogue; alone on the page then
    QWidget* Body = nullptr;         // everything else
    QLineEdit* SearchEdit = nullptr;
    QComboBox* KindBox = nullptr;
    QComboBox* OutcomeBox = nullptr;
    QLineEdit* FromEdit = nullptr;
    QLineEdit* ToEdit = nullptr;
    QLineEdit* FigureEdit = nullptr;
    QTableView* Table = nullptr;
    RunsTableModel* Model = nullptr;
    QLabel* StatusLabel = nullptr;  // how many runs, or what went wrong
    QPushButton* PlotButton = nullptr;
    QPushButton* CompareButton = nullptr;
    QPushButton* RunAgainButton = nullptr;
    QWidget* EditRow = nullptr;  // tags and notes; absent from a read-only catalogue
    QLineEdit* TagsEdit = nullptr;
    QLineEdit* NotesEdit = nullptr;
    QPushButton* SaveEditButton = nullptr;
    QPushButton* ExportButton = nullptr;
    QPushButton* RescanButton = nullptr;
    QProgressBar* RescanProgress = nullptr;  // shown while a folder is read in
    QPushButton* CancelButton = nullptr;     // stops it
    // The last comparison's dialog, while it is open.
    QDialog* CompareDialog = nullptr;

signals:
    // The result files of the chosen runs, to overlay on the Plot page.
    void plotRequested(const QStringList& files);
    // An edit, an export or a rescan is done (or failed, with the status told).
    void edited();
    void exported();
    void rescanned();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The catalogue's texts begin in lower case, to be embedded; alone they read as sentences.
    static QString asSentence(const std::string& text);
    void createControls();
    void connectControls();
    void takeOpening(const RunsCatalogue::Opening& opening);
    void showCount();
    void showStatus(const QString& text);
    // Enables what the chosen runs allow, and fills the tags and notes of a single one.
    void choiceChanged();
    void showRescanProgress(size_t done, size_t total);
    void rescanDone(const std::string& summary);

    RunsCatalogue CatalogueAccess;
    std::string CataloguePath;
    bool Asked = false;     // the opening was asked for
    bool Answered = false;  // ... and has answered
    bool Opened = false;    // ... and the catalogue can be read
    bool ReadOnly = false;
    bool ColumnsFitted = false;
    std::vector<int64_t> ChosenIds;  // while the table is asked again
    int64_t EditedId = 0;            // the run whose tags and notes the edit boxes hold
    QString Notice;                  // what the opening set aside, or that nothing can be stored
    QString ActionNote;              // what the last rescan did
    QTimer* FilterDelay = nullptr;
    std::unique_ptr<WorkerThread> Rescanner;
    bool Rescanning = false;
};
