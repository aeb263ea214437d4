// The Runs page: its controls, the filter, the catalogue's opening and the following of runs.
#include "ui/RunsPage.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <utility>

#include "catalogue/RunQuery.h"
#include "control/RunOutcome.h"
#include "records/RunKind.h"
#include "ui/ReadableLabel.h"
#include "ui/RunsTableModel.h"
#include "ui/WorkerThread.h"

namespace {

// Typing in a filter box asks the catalogue once the typing pauses.
constexpr std::chrono::milliseconds kFilterDelay{300};
// A run's row is written by the follower's thread a moment after the run's end: the page looks
// for it this many times, a quarter of a second apart.
constexpr int kFollowTries = 20;

constexpr RunKind kKinds[] = {RunKind::AmbientRes, RunKind::CurrentVoltage, RunKind::Transient};
constexpr RunEnd kEnds[] = {RunEnd::Completed, RunEnd::Stopped, RunEnd::Tripped, RunEnd::Silent,
                            RunEnd::LinkLost};
const char* const kAny = "any";

QLineEdit* makeFilterEdit(const char* name, const char* accessibleName, const char* placeholder) {
    auto* edit = new QLineEdit;
    edit->setObjectName(name);
    edit->setAccessibleName(accessibleName);
    edit->setPlaceholderText(placeholder);
    edit->setClearButtonEnabled(true);
    return edit;
}

// A filter's list: "any" (no value), then each item by its name, which is also its value.
template <typename Item, size_t Count>
QComboBox* makeFilterBox(const char* name, const char* accessibleName, const Item (&items)[Count],
                         const char* (*nameOf)(Item)) {
    auto* box = new QComboBox;
    box->setObjectName(name);
    box->setAccessibleName(accessibleName);
    // The first item added becomes the current one, so a new box starts at "any", whose value is
    // an empty string and so puts no kind or outcome in the query.
    box->addItem(kAny, QString());
    for (const Item item : items)
        box->addItem(nameOf(item), QString(nameOf(item)));
    return box;
}

QPushButton* makePageButton(const char* name, const char* caption, const char* accessibleName) {
    auto* button = new QPushButton(caption);
    button->setObjectName(name);
    button->setAccessibleName(accessibleName);
    return button;
}

QLabel* caption(const char* text, QWidget* buddy) {
    auto* label = new QLabel(text);
    label->setBuddy(buddy);
    return label;
}

}  // namespace

// CatalogueAccess is built before the body runs, as createControls hands it to the table model.
// createControls must come before connectControls, which uses the widgets and the table's
// selection model.
RunsPage::RunsPage(QWidget* parent)
    : QWidget(parent),
      CatalogueAccess(this),
      FilterDelay(new QTimer(this)),
      Rescanner(std::make_unique<WorkerThread>(1)) {
    setAccessibleName("Runs");
    createControls();
    connectControls();
}

// Members go in reverse order of declaration, so Rescanner is destroyed, and its thread ended,
// before CatalogueAccess.
RunsPage::~RunsPage() = default;

// Turns "the run catalogue is not open" into "The run catalogue is not open." and adds no second
// full stop to a text that ends in one. An empty text has no first letter to raise, so that step
// is skipped for it.
QString RunsPage::asSentence(const std::string& text) {
    QString sentence = QString::fromStdString(text);
    if (!sentence.isEmpty())
        sentence[0] = sentence[0].toUpper();
    if (!sentence.endsWith('.'))
        sentence += '.';
    return sentence;
}

void RunsPage::createControls() {
    auto* page = new QVBoxLayout(this);
    ProblemLabel = new QLabel;
    ProblemLabel->setObjectName("RunsProblem");
    ProblemLabel->setAccessibleName("Run catalogue problem");
    ProblemLabel->setWordWrap(true);
    ProblemLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    ProblemLabel->hide();
    makeReadable(ProblemLabel);
    page->addWidget(ProblemLabel);
    // Holds everything but the problem, so takeOpening can hide or show the rest of the page in
    // one call.
    Body = new QWidget;
    page->addWidget(Body, 1);

    auto* body = new QVBoxLayout(Body);
    body->setContentsMargins(0, 0, 0, 0);
    auto* filter = new QGridLayout;
    SearchEdit = makeFilterEdit("RunsSearch", "Search runs", "heater, tag or note");
    KindBox = makeFilterBox("RunsKind", "Run kind", kKinds, runKindName);
    OutcomeBox = makeFilterBox("RunsOutcome", "Run outcome", kEnds, runEndName);
    FromEdit = makeFilterEdit("RunsFrom", "Ended from", "2026-12-01");
    ToEdit = makeFilterEdit("RunsTo", "Ended to", "2026-12-31");
    FigureEdit = makeFilterEdit("RunsFigure", "Figure range", "thermal_resistance>0.03");
    FigureEdit->setToolTip(
        "Figure ranges separated by commas: a figure column, <, <=, >, >= or =, a number");
    filter->addWidget(caption("Search", SearchEdit), 0, 0);
    filter->addWidget(SearchEdit, 0, 1, 1, 3);
    filter->addWidget(caption("Kind", KindBox), 1, 0);
    filter->addWidget(KindBox, 1, 1);
    filter->addWidget(caption("Outcome", OutcomeBox), 1, 2);
    filter->addWidget(OutcomeBox, 1, 3);
    filter->addWidget(caption("From", FromEdit), 2, 0);
    filter->addWidget(FromEdit, 2, 1);
    filter->addWidget(caption("To", ToEdit), 2, 2);
    filter->addWidget(ToEdit, 2, 3);
    filter->addWidget(caption("Figures", FigureEdit), 3, 0);
    filter->addWidget(FigureEdit, 3, 1, 1, 3);
    body->addLayout(filter);

    // The model comes first because setModel also gives the table the selection model that
    // choiceChanged and connectControls use.
    Model = new RunsTableModel(CatalogueAccess, this);
    Table = new QTableView;
    Table->setObjectName("RunsTable");
    Table->setAccessibleName("Runs");
    Table->setModel(Model);
    // chosenRuns asks for selectedRows, which counts a row only when the whole of it is selected;
    // extended mode lets two runs be chosen for Compare.
    Table->setSelectionBehavior(QAbstractItemView::SelectRows);
    Table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    Table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Table->verticalHeader()->hide();
    Table->verticalHeader()->setDefaultSectionSize(Table->fontMetrics().height() + 6);
    Table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    Table->horizontalHeader()->setSortIndicator(RunsTableModel::columnOf("ended"),
                                                Qt::DescendingOrder);
    Table->horizontalHeader()->setSortIndicatorShown(true);
    Table->horizontalHeader()->setSectionsClickable(true);
    body->addWidget(Table, 1);

    StatusLabel = new QLabel;
    StatusLabel->setObjectName("RunsStatus");
    StatusLabel->setAccessibleName("Runs status");
    StatusLabel->setWordWrap(true);
    makeReadable(StatusLabel);
    body->addWidget(StatusLabel);

    auto* actions = new QHBoxLayout;
    PlotButton = makePageButton("RunsPlot", "Open in Plot", "Open in Plot");
    CompareButton = makePageButton("RunsCompare", "Compare", "Compare settings");
    RunAgainButton =
        makePageButton("RunsRunAgain", "Run again...", "Run again with these settings");
    actions->addWidget(PlotButton);
    actions->addWidget(CompareButton);
    actions->addWidget(RunAgainButton);
    body->addLayout(actions);

    EditRow = new QWidget;
    auto* edit = new QGridLayout(EditRow);
    edit->setContentsMargins(0, 0, 0, 0);
    TagsEdit = makeFilterEdit("RunsTags", "Tags", "words separated by spaces");
    NotesEdit = makeFilterEdit("RunsNotes", "Notes", "");
    SaveEditButton = makePageButton("RunsSaveEdit", "Save", "Save tags and notes");
    edit->addWidget(caption("Tags", TagsEdit), 0, 0);
    edit->addWidget(TagsEdit, 0, 1);
    edit->addWidget(caption("Notes", NotesEdit), 1, 0);
    edit->addWidget(NotesEdit, 1, 1);
    edit->addWidget(SaveEditButton, 0, 2, 2, 1);
    body->addWidget(EditRow);

    auto* files = new QHBoxLayout;
    ExportButton = makePageButton("RunsExport", "Export CSV...", "Export CSV");
    RescanButton = makePageButton("RunsRescan", "Rescan folder...", "Rescan folder");
    RescanProgress = new QProgressBar;
    RescanProgress->setObjectName("RunsRescanProgress");
    RescanProgress->setAccessibleName("Rescan progress");
    RescanProgress->hide();
    CancelButton = makePageButton("RunsCancel", "Cancel", "Cancel rescan");
    CancelButton->hide();
    files->addWidget(ExportButton);
    files->addWidget(RescanButton);
    files->addWidget(RescanProgress, 1);
    files->addWidget(CancelButton);
    files->addStretch();
    body->addLayout(files);
    // Nothing is chosen yet, so this starts the buttons that need a run and the edit boxes
    // disabled.
    choiceChanged();
}

void RunsPage::connectControls() {
    // Starting a running timer begins its wait again, so with keys at 0, 100 and 200 ms the filter
    // is applied once, at about 500 ms.
    FilterDelay->setSingleShot(true);
    FilterDelay->setInterval(kFilterDelay);
    connect(FilterDelay, &QTimer::timeout, this, &RunsPage::applyFilter);
    for (QLineEdit* edit : {SearchEdit, FromEdit, ToEdit, FigureEdit}) {
        // textEdited comes from typing and not from setText; qOverload picks the start without an
        // argument, which keeps the interval set above.
        connect(edit, &QLineEdit::textEdited, FilterDelay, qOverload<>(&QTimer::start));
        // Return does not wait for the pause; applyFilter stops the timer, so the same text is not
        // asked twice.
        connect(edit, &QLineEdit::returnPressed, this, &RunsPage::applyFilter);
    }
    for (QComboBox* box : {KindBox, OutcomeBox})
        connect(box, &QComboBox::activated, this, &RunsPage::applyFilter);
    // The runs chosen stay chosen when the table is asked again (a run ended, a rescan).
    connect(Model, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        // Taken before the reset, which clears the selection and replaces the rows. Ids are kept
        // rather than row numbers, as a run may come back on another row.
        ChosenIds.clear();
        for (const CatalogueRun& run : chosenRuns())
            ChosenIds.push_back(run.Id);
    });
    connect(Model, &RunsTableModel::loaded, this, [this] {
        // The columns take the width of the first rows once; the operator's widths stay.
        if (!ColumnsFitted && Model->rowCount() > 0) {
            ColumnsFitted = true;
            Table->resizeColumnsToContents();
        }
        // Only the rows loaded so far are looked through. Each select adds to the selection and
        // calls choiceChanged through selectionChanged.
        for (int row = 0; row < Model->rowCount(); ++row)
            if (std::find(ChosenIds.begin(), ChosenIds.end(), Model->run(row).Id) !=
                ChosenIds.end())
                Table->selectionModel()->select(
                    Model->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        showCount();
        // The selection model sends no selectionChanged when the reset clears it, so the buttons
        // are brought up to date here even if no chosen run came back.
        choiceChanged();
    });
    connect(Model, &RunsTableModel::pageFetched, this, &RunsPage::showCount);
    connect(Model, &RunsTableModel::failed, this,
            [this](const QString& sentence) { showStatus(asSentence(sentence.toStdString())); });
    // This holds for the selection model the table has now; a setModel with another model would
    // give it a new one, without this connection.
    connect(Table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &RunsPage::choiceChanged);
    connect(PlotButton, &QPushButton::clicked, this, &RunsPage::openInPlot);
    connect(CompareButton, &QPushButton::clicked, this, &RunsPage::compareChosen);
    connect(RunAgainButton, &QPushButton::clicked, this, &RunsPage::runAgain);
    connect(SaveEditButton, &QPushButton::clicked, this, &RunsPage::saveTagsAndNotes);
    for (QLineEdit* edit : {TagsEdit, NotesEdit})
        connect(edit, &QLineEdit::returnPressed, this, &RunsPage::saveTagsAndNotes);
    connect(ExportButton, &QPushButton::clicked, this, &RunsPage::exportCsv);
    connect(RescanButton, &QPushButton::clicked, this, &RunsPage::rescan);
    connect(CancelButton, &QPushButton::clicked, this, &RunsPage::cancelRescan);
}

// Just keeps the path: openCatalogue reads it at the next opening, and a catalogue already open
// stays as it is.
void RunsPage::setCatalogueFile(const std::string& path) {
    CataloguePath = path;
}

void RunsPage::openCatalogue() {
    // A catalogue already open and a request still waiting for its answer both return here, while
    // a refused opening (Answered but not Opened) goes through and is tried again.
    if (Opened || (Asked && !Answered))
        return;
    Asked = true;
    Answered = false;
    Body->setEnabled(false);
    showStatus("Opening the run catalogue...");
    CatalogueAccess.open(CataloguePath,
                         [this](const RunsCatalogue::Opening& opening) { takeOpening(opening); });
}

// Runs on the page's thread when the opening answers. Answered is set for a refusal too, or
// openCatalogue would take the request as still under way and not try again.
void RunsPage::takeOpening(const RunsCatalogue::Opening& opening) {
    Answered = true;
    Opened = opening.Open;
    ReadOnly = opening.ReadOnly;
    ProblemLabel->setVisible(!Opened);
    Body->setVisible(Opened);
    if (!Opened) {
        // Nothing on the page could work: it says why and offers nothing else.
        ProblemLabel->setText(asSentence(opening.Problem));
        return;
    }
    Body->setEnabled(true);
    // Notice stays in front of each later count, since showCount adds it every time. The read-only
    // text is chosen ahead of a problem that came with an opened catalogue.
    if (ReadOnly)
        Notice = QString::fromStdString("The run catalogue " + CatalogueAccess.path() +
                                        " is read-only: tags, notes and rescans cannot be stored.");
    else if (!opening.Problem.empty())
        Notice = asSentence(opening.Problem);
    EditRow->setVisible(!ReadOnly);
    RescanButton->setVisible(!ReadOnly);
    // The first query, which fills the table. It needs Opened set above, as applyFilter returns
    // without it.
    applyFilter();
}

void RunsPage::applyFilter() {
    FilterDelay->stop();
    if (!Opened)
        return;
    // Starting from the model's query keeps its sort column and direction; the text, lists, bounds
    // and figures are set anew below. The model is not touched until setQuery, so a box that does
    // not parse leaves the table as it was.
    RunQuery query = Model->query();
    query.Text = SearchEdit->text().trimmed().toStdString();
    query.Kind = KindBox->currentData().toString().toStdString();
    query.Outcome = OutcomeBox->currentData().toString().toStdString();
    for (const auto& [edit, bound] :
         {std::pair{FromEdit, &query.From}, std::pair{ToEdit, &query.To}}) {
        bound->clear();
        if (edit->text().trimmed().isEmpty())
            continue;
        std::string problem;
        const std::optional<std::string> parsed =
            parseTimeBound(edit->text().toStdString(), problem);
        if (!parsed) {
            showStatus(asSentence(problem));
            return;
        }
        *bound = *parsed;
    }
    query.Figures.clear();
    // Commas separate conditions, so a number needs a decimal point: "thermal_resistance>0,03"
    // would be split into "thermal_resistance>0" and "03". A part of blanks, as after a trailing
    // comma and space, is passed over.
    for (const QString& part : FigureEdit->text().split(',', Qt::SkipEmptyParts)) {
        if (part.trimmed().isEmpty())
            continue;
        std::string problem;
        const std::optional<FigureCondition> condition =
            parseFigureCondition(part.trimmed().toStdString(), problem);
        if (!condition) {
            showStatus(asSentence(problem));
            return;
        }
        query.Figures.push_back(*condition);
    }
    Model->setQuery(query);
}

// With 250 runs found and 100 loaded the text is "250 runs, 100 shown so far."; once all are
// loaded the middle part goes.
void RunsPage::showCount() {
    const int64_t total = Model->total();
    QString text = total == 1 ? QString("1 run") : QString("%1 runs").arg(total);
    if (Model->rowCount() < total)
        text += QString(", %1 shown so far").arg(Model->rowCount());
    text += '.';
    if (total == 0 && Model->query().Text.empty() && Model->query().Figures.empty())
        text += " A folder of result files is read in by Rescan folder.";
    // Each note goes in front of the text so far, so Notice, the last, is read first, then
    // ActionNote, then the count.
    for (const QString& note : {ActionNote, Notice})
        if (!note.isEmpty())
            text = note + ' ' + text;
    showStatus(text);
}

void RunsPage::showStatus(const QString& text) {
    StatusLabel->setText(text);
}

std::vector<CatalogueRun> RunsPage::chosenRuns() const {
    std::vector<CatalogueRun> runs;
    QModelIndexList rows = Table->selectionModel()->selectedRows();
    // selectedRows promises no order; indexes compare by row first, which gives the table's.
    std::sort(rows.begin(), rows.end());
    for (const QModelIndex& row : rows)
        runs.push_back(Model->run(row.row()));
    return runs;
}

void RunsPage::choiceChanged() {
    const std::vector<CatalogueRun> runs = chosenRuns();
    const auto withSnapshot = [](const CatalogueRun& run) { return !run.SnapshotFile.empty(); };
    // One run with a result file is enough to plot, while Compare needs exactly two runs, both
    // with a snapshot.
    PlotButton->setEnabled(std::any_of(
        runs.begin(), runs.end(), [](const CatalogueRun& run) { return !run.ResultFile.empty(); }));
    CompareButton->setEnabled(runs.size() == 2 &&
                              std::all_of(runs.begin(), runs.end(), withSnapshot));
    RunAgainButton->setEnabled(runs.size() == 1 && withSnapshot(runs.front()));
    const bool one = runs.size() == 1;
    TagsEdit->setEnabled(one);
    NotesEdit->setEnabled(one);
    SaveEditButton->setEnabled(one);
    // Words being typed for the run stay while it stays the one chosen.
    const int64_t id = one ? runs.front().Id : 0;
    // Id 0 stands for no single run. Choosing run 7 fills the boxes; asking the table again and
    // choosing 7 again leaves them; adding a second run gives 0 and empties them.
    if (id != EditedId) {
        EditedId = id;
        TagsEdit->setText(one ? QString::fromStdString(runs.front().Tags) : QString());
        NotesEdit->setText(one ? QString::fromStdString(runs.front().Notes) : QString());
    }
}

// Ignored before the catalogue is open, as takeOpening's query reads the table then. With no query
// under way the first of the 20 looks is made at once, so the waits between them come to 19 times
// 250 ms, 4.75 s.
void RunsPage::onSessionEvent(const SessionEvent& event) {
    if (Opened && std::holds_alternative<RunEnded>(event))
        Model->refreshWhenChanged(kFollowTries);
}

void RunsPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Opened on first sight, so a window that never shows the page never opens the catalogue,
    // and tried again on each while it cannot be; later, runs another program added meanwhile
    // are shown.
    if (Opened)
        Model->refreshWhenChanged(1);
    else
        openCatalogue();
}
