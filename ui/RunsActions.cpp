// The Runs page's actions on the chosen runs: the plot's overlay, the comparison of two runs'
// settings, running again with a run's settings, tags and notes, the CSV export and the rescan
// of a folder; whatever reads or writes files or the catalogue does so away from the window's
// thread.
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <chrono>

#include "catalogue/RunFields.h"
#include "catalogue/RunFromFiles.h"
#include "control/Commands.h"
#include "store/DataSetFile.h"
#include "ui/ChosenFile.h"
#include "ui/ErrorBox.h"
#include "ui/RunsPage.h"
#include "ui/RunsTableModel.h"
#include "ui/WorkerThread.h"

namespace {

// The least time between two progress reports sent to the window's thread.
constexpr std::chrono::milliseconds kProgressInterval{100};
// The bar's scale is fixed because the number of files is not known when the bar is first shown.
constexpr int kProgressSteps = 1000;

QString runName(const CatalogueRun& run) {
    return QString("Run %1").arg(run.Id);
}

// The dialog of what differs between two runs' settings, variable by variable, side by side.
QDialog* differencesDialog(QWidget* parent, const CatalogueRun& first, const CatalogueRun& second,
                           const std::vector<DataSetDifference>& differences) {
    auto* dialog = new QDialog(parent);
    dialog->setObjectName("RunsCompareDialog");
    dialog->setAccessibleName("Compared settings");
    dialog->setWindowTitle(runName(first) + " and " + runName(second));
    // The dialog destroys itself once it is closed, whether by its Close button or by the window's
    // frame.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(dialog);
    // The first arg call fills %1. The second takes four strings at once and fills %2 to %5 in a
    // single pass, so a "%4" inside one of the inserted texts is not replaced by a later one.
    auto* heading = new QLabel(
        differences.empty() ? QString("The two runs were made with the same settings.")
                            : QString("%1 setting(s) differ between %2 (%3) and %4 (%5).")
                                  .arg(differences.size())
                                  .arg(runName(first), QString::fromStdString(first.Ended),
                                       runName(second), QString::fromStdString(second.Ended)));
    heading->setWordWrap(true);
    layout->addWidget(heading);
    // Made without a parent: adding it to the layout hands it to the dialog, which then owns it.
    auto* table = new QTableWidget(static_cast<int>(differences.size()), 4);
    table->setObjectName("RunsDifferences");
    table->setAccessibleName("Differing settings");
    table->setHorizontalHeaderLabels({"Variable", "Column", runName(first), runName(second)});
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->hide();
    for (size_t row = 0; row < differences.size(); ++row) {
        const DataSetDifference& difference = differences[row];
        // Counts along with the list below, whose order must match the header labels: variable,
        // column, first run, second run.
        int column = 0;
        for (const std::string* text :
             {&difference.Variable, &difference.Column, &difference.First, &difference.Second})
            table->setItem(static_cast<int>(row), column++,
                           new QTableWidgetItem(QString::fromLocal8Bit(text->c_str())));
    }
    table->resizeColumnsToContents();
    layout->addWidget(table, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    buttons->button(QDialogButtonBox::Close)->setAccessibleName("Close comparison");
    // The Close button has the reject role, so a click on it arrives as rejected, not accepted.
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog->resize(560, 420);
    return dialog;
}

}  // namespace

// Runs without a result file are skipped, and if none of the chosen runs has one, no signal is
// sent.
void RunsPage::openInPlot() {
    QStringList files;
    for (const CatalogueRun& run : chosenRuns())
        if (!run.ResultFile.empty())
            files.push_back(QFile::decodeName(run.ResultFile.c_str()));
    if (!files.isEmpty())
        emit plotRequested(files);
}

void RunsPage::compareChosen() {
    // A copy of the chosen runs goes along with the answer, so the dialog's headings name the runs
    // that were compared even if the selection has changed by then.
    const std::vector<CatalogueRun> runs = chosenRuns();
    if (runs.size() != 2)
        return;
    // The snapshot files are read on the catalogue's thread, away from the cycle.
    CatalogueAccess.ask<std::vector<DataSetDifference>>(
        [first = runs[0].SnapshotFile, second = runs[1].SnapshotFile](::Catalogue&) {
            return dataSetDifferences(first, second);
        },
        [this, runs](std::vector<DataSetDifference> differences) {
            if (CompareDialog != nullptr)
                CompareDialog->close();
            CompareDialog = differencesDialog(this, runs[0], runs[1], differences);
            connect(CompareDialog, &QObject::destroyed, this, [this] { CompareDialog = nullptr; });
            // open() returns at once, unlike exec(), so the answer's handler does not wait for the
            // user to close the dialog.
            CompareDialog->open();
        },
        [this](const std::string& sentence) { showStatus(asSentence(sentence)); });
}

// Loads the settings of the single chosen run after a confirmation; this method does not itself
// start a run. A run without a snapshot file has no settings to load, so nothing happens for it.
void RunsPage::runAgain() {
    const std::vector<CatalogueRun> runs = chosenRuns();
    if (runs.size() != 1 || runs.front().SnapshotFile.empty())
        return;
    // Refers into the local copy of the selection, so it stays valid while the question box runs
    // its own event loop.
    const CatalogueRun& run = runs.front();
    const QString question =
        QString(
            "Replace the table's values with the settings of run %1 (%2, ended %3)?\n\n"
            "They are read from %4; the data set file stays as it is until you save.")
            .arg(run.Id)
            .arg(QString::fromStdString(run.Kind), QString::fromStdString(run.Ended),
                 QFile::decodeName(run.SnapshotFile.c_str()));
    // Confirm, when set, answers in place of the message box, so the action can go through without
    // a dialog.
    const bool yes = Confirm
                         ? Confirm(question)
                         : QMessageBox::question(this, "Run again", question) == QMessageBox::Yes;
    if (!yes)
        return;
    // An empty answer means there was no refusal; otherwise the returned reason is put into the
    // error box.
    if (const std::string refused = Commands.LoadRunSettings(run.SnapshotFile); !refused.empty())
        showErrorBox(QString("The settings of run %1 were not loaded: %2.")
                         .arg(run.Id)
                         .arg(QString::fromStdString(refused)));
}

// Writes the two edits' texts to the single chosen run, then reads that run back so the table's
// row shows what the catalogue now holds.
void RunsPage::saveTagsAndNotes() {
    const std::vector<CatalogueRun> runs = chosenRuns();
    if (runs.size() != 1)
        return;
    // The id and both texts are taken here, on the window's thread, because the job runs on the
    // catalogue's thread, where widgets must not be touched. Typing after this point does not
    // change what is saved.
    const int64_t id = runs.front().Id;
    CatalogueAccess.ask<std::optional<CatalogueRun>>(
        [id, tags = TagsEdit->text().toStdString(),
         notes = NotesEdit->text().toStdString()](::Catalogue& catalogue) {
            catalogue.setTags(id, tags);
            catalogue.setNotes(id, notes);
            return catalogue.find(id);
        },
        [this](std::optional<CatalogueRun> run) {
            // No run comes back when the catalogue has none with this id any more. The table's row
            // is then left as it is and only the status tells of it.
            if (run)
                Model->replaceRun(*run);
            else
                showStatus("The run is no longer in the catalogue.");
            // Sent whether or not the run was found, and by the failure handler too, so a listener
            // waiting for the end of the save hears of it in each case.
            emit edited();
        },
        [this](const std::string& sentence) {
            showStatus(asSentence(sentence));
            emit edited();
        });
}

void RunsPage::exportCsv() {
    // SaveFileDialog, when set, supplies the path instead of Qt's dialog. An empty path means the
    // user cancelled, and nothing is written.
    const QString path = SaveFileDialog ? SaveFileDialog("runs.csv")
                                        : QFileDialog::getSaveFileName(
                                              this, "Export runs", "runs.csv", "CSV files (*.csv)");
    if (path.isEmpty())
        return;
    // Every run the filter matches, in the table's order: the command line's export of the
    // same filter, byte for byte.
    struct Written {
        // Carries the number of runs and the outcome of the writing back together; an empty
        // Problem means the file was written.
        size_t Runs = 0;
        std::string Problem;
    };
    // The query is taken when the job is made, so a filter changed afterwards does not affect this
    // export.
    CatalogueAccess.ask<Written>(
        [query = Model->query(), name = QFile::encodeName(path).toStdString()](::Catalogue& c) {
            // The page starts at 0 and is as long as the count, so one page holds every match:
            // with 250 matching runs it asks for 250 from the first.
            const std::vector<CatalogueRun> runs = c.page(query, 0, c.count(query));
            return Written{runs.size(), writeChosenFile(name, runsCsv(runs))};
        },
        [this, path](Written written) {
            // A file that could not be written arrives here as an ordinary answer and gets an
            // error box, whereas a failure of the catalogue job itself goes to the handler below
            // and only to the status.
            if (!written.Problem.empty())
                showErrorBox(QFile::decodeName(written.Problem.c_str()));
            else
                showStatus(QString("%1 run(s) written to %2.").arg(written.Runs).arg(path));
            emit exported();
        },
        [this](const std::string& sentence) {
            showStatus(asSentence(sentence));
            emit exported();
        });
}

// Runs from the folder choice on the window's thread to a job on the Rescanner's worker, which
// reports back through deliverTo. rescanDone undoes the state set here, so each way the job ends
// has to lead there.
void RunsPage::rescan() {
    if (Rescanning)
        return;
    const QString folder = FolderDialog ? FolderDialog(QDir::currentPath())
                                        : QFileDialog::getExistingDirectory(this, "Rescan folder",
                                                                            QDir::currentPath());
    if (folder.isEmpty())
        return;
    // Blocks a second rescan until rescanDone clears it, and is set before the job is handed over.
    Rescanning = true;
    RescanButton->setEnabled(false);
    RescanProgress->setRange(0, kProgressSteps);
    RescanProgress->setValue(0);
    RescanProgress->show();
    CancelButton->show();
    showStatus("Reading the result files of " + folder + "...");
    // A connection of its own, so the table's queries go on while the folder is read.
    Rescanner->run([this, path = CatalogueAccess.path(),
                    name = QFile::encodeName(folder).toStdString()](const std::atomic<bool>& stop) {
        // Starts at the clock's zero rather than at the present, so the first report is not held
        // back for an interval.
        auto shown = std::chrono::steady_clock::time_point{};
        // Called by rescanFolder as it goes through the files. It holds stop and shown by
        // reference, so it must not be kept beyond this job.
        const auto progress = [this, &stop, &shown, reached = RescanReached](size_t done,
                                                                             size_t total) {
            if (reached)
                reached(done);
            const auto now = std::chrono::steady_clock::now();
            // Keeps a folder of many small files from flooding the window's event queue. With
            // files done at 0, 30, 60 and 110 ms, only the first and the last are reported.
            if (now - shown >= kProgressInterval) {
                shown = now;
                deliverTo(this, [this, done, total] { showRescanProgress(done, total); });
            }
            // False tells rescanFolder to stop; cancelRescan is what raises the flag.
            return !stop;
        };
        std::string summary;
        try {
            // A catalogue error thrown from here on becomes the summary below, so rescanDone is
            // still delivered and the Rescan button comes back.
            CatalogueOpening opening = Catalogue::open(path);
            if (!opening.Opened) {
                summary = opening.Problem;
            } else {
                const Rescan done = rescanFolder(*opening.Opened, name, {}, progress);
                // A stopped rescan gives its counts as well, for example "Rescan stopped: 3 run(s)
                // added, 5 already catalogued, of 20 result files".
                summary = (done.Stopped ? "Rescan stopped: " : "Rescan done: ") +
                          std::to_string(done.Added) + " run(s) added, " +
                          std::to_string(done.Known) + " already catalogued, of " +
                          std::to_string(done.Found) + " result files";
                // Only the first problem is quoted, beside the number of them, to keep the status
                // to one sentence.
                if (!done.Problems.empty())
                    summary += "; " + std::to_string(done.Problems.size()) +
                               " file(s) were no result files (" + done.Problems.front() + ")";
            }
        } catch (const catalogue::SqliteError& error) {
            summary = "the run catalogue " + path + ": " + error.what();
        }
        // rescanDone changes widgets, so it has to run on the window's thread; the summary is
        // copied because this job may be over by then.
        deliverTo(this, [this, summary] { rescanDone(summary); });
    });
}

// A rescan that is already running is only asked to stop here. It then delivers its own
// rescanDone, so calling that here as well would finish it twice.
void RunsPage::cancelRescan() {
    // A rescan dropped before it began never answers.
    if (Rescanner->cancel() > 0)
        rescanDone("rescan stopped before it began: nothing added");
}

void RunsPage::showRescanProgress(size_t done, size_t total) {
    RescanProgress->setFormat(QString("%1 of %2 files").arg(done).arg(total));
    // Multiplied before dividing, since these are whole numbers: 1 of 3 files gives 1000 / 3 =
    // 333, while 1 / 3 first would give 0. A total of 0 leaves the bar empty instead of dividing
    // by zero.
    RescanProgress->setValue(total > 0 ? static_cast<int>(done * kProgressSteps / total) : 0);
}

// The common end of a rescan that finished, was stopped, failed or never began; it makes the next
// one possible.
void RunsPage::rescanDone(const std::string& summary) {
    Rescanning = false;
    RescanButton->setEnabled(true);
    RescanProgress->hide();
    CancelButton->hide();
    ActionNote = asSentence(summary);
    // Needed after a stopped rescan too, since that one may already have added runs.
    Model->refresh();
    emit rescanned();
}
