// The Plan page's fields, table and buttons, and the plan as typed checked by the plan reader.
#include "ui/PlanPage.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <array>

#include "control/PlanRunner.h"
#include "control/Session.h"
#include "model/VariableTable.h"
#include "plan/PlanReader.h"
#include "plan/PlanWriter.h"
#include "ui/ChosenFile.h"
#include "ui/PageControls.h"
#include "ui/WorkerThread.h"

namespace {

const QString kProblemStyle = "color: #b42318;";

// These words are the row's Kind itself: rows() reads them back from the combo box, and addStep
// compares them with "repeat" and "sweep".
const char* const kStepKinds[] = {"set", "ambient", "cv", "transient", "wait", "repeat", "sweep"};
// The order matters: showPlan and checkedPlan take index 0 as stop and index 1 as continue.
const char* const kOnFailure[] = {"stop", "continue"};
const char* const kColumnTitles[kPlanColumnCount] = {"Step", "In", "Values", "Limits", "Result"};
// The columns as a reason names them.
const char* const kColumnWords[kPlanColumnCount] = {"step", "inside", "values", "limits", "result"};
const char* const kPlanFilter = "Test plans (*.json);;All files (*)";
// The name the reader gives the plan in its reasons: "the plan, step 3, field ...".
const char* const kPlanName = "the plan";
const QColor kProblemColour(255, 205, 205);
// The report of a long plan takes a while to lay out: below the window's thread.
constexpr int kReportNiceness = 10;

// Finds the table column to mark for a field the plan reader complains about. A reason without a
// field marks the step itself, "min" or "max" marks Limits, and a field not listed here falls to
// Values, where the settings are typed.
PlanColumn columnOfField(const std::string& field) {
    if (field == "step" || field.empty())
        return PlanColumn::Step;
    if (field == "limits" || field == "figure" || field == "min" || field == "max")
        return PlanColumn::Limits;
    return PlanColumn::Values;
}

}  // namespace

// Makes a reason ready for display: "the plan, step 3" becomes "The plan, step 3". An empty text
// is returned as it is, since it has no first character to read.
QString sentence(const QString& text) {
    return text.isEmpty() ? text : text.front().toUpper() + text.mid(1);
}

PlanPage::PlanPage(Session& session, QWidget* parent)
    : QWidget(parent), Core(session), PlanFolder(QDir::currentPath()) {
    setAccessibleName("Plan");
    // The build methods fetch this layout through layout() and cast it to QVBoxLayout, so it must
    // exist before them and stay of that type.
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(6, 6, 6, 6);
    page->setSpacing(4);
    // Each builder appends to the page, so the order of the calls is the order from top to bottom:
    // fields, table, editing buttons with the problem line, then the run view.
    buildFields();
    buildTable();
    buildButtons();
    buildRunView();
    // The page reaches its dialogs through these callables, so the buttons depend on the path
    // alone. An empty path means that the operator cancelled.
    OpenPlanDialog = [this](const QString& folder) {
        return QFileDialog::getOpenFileName(this, "Open test plan", folder, kPlanFilter);
    };
    SavePlanDialog = [this](const QString& folder) {
        return QFileDialog::getSaveFileName(this, "Save test plan", folder + "/plan.json",
                                            kPlanFilter);
    };
    AskResume = [this](const QString& question, std::function<void(bool)> answer) {
        auto* box = new QMessageBox(QMessageBox::Question, "Resume plan", question,
                                    QMessageBox::Yes | QMessageBox::No, window());
        // The box deletes itself once closed, so nobody keeps a pointer to it. Any result other
        // than Yes, closing the box included, is answered with false.
        box->setAttribute(Qt::WA_DeleteOnClose);
        // Opened, not executed: the cycle goes on under the question.
        connect(box, &QMessageBox::finished, this,
                [answer](int result) { answer(result == QMessageBox::Yes); });
        box->open();
    };
    FileReader = std::make_unique<WorkerThread>();
    ReportWriter = std::make_unique<WorkerThread>(kReportNiceness);
    // The check needs the fields, the table and the problem line, so it comes after the builders.
    // On the empty table it puts up the hint how to begin.
    check();
    updateRunButtons();
}

// WorkerThread is a complete type here, as destroying the two workers requires.
PlanPage::~PlanPage() = default;

void PlanPage::buildFields() {
    auto* fields = new QGridLayout;
    fields->setHorizontalSpacing(6);
    fields->setVerticalSpacing(2);
    // Puts a caption into the given column and its edit box into the next one. textEdited comes
    // from typing but not from setText, so showPlan can fill the fields without a check after
    // each.
    auto edit = [this, fields](const char* name, const char* caption, const char* accessible,
                               int row, int column) {
        auto* line = new QLineEdit(this);
        line->setObjectName(name);
        line->setAccessibleName(accessible);
        auto* label = new QLabel(caption, this);
        label->setBuddy(line);
        fields->addWidget(label, row, column);
        fields->addWidget(line, row, column + 1);
        connect(line, &QLineEdit::textEdited, this, [this] { check(); });
        return line;
    };
    NameEdit = edit("PlanNameEdit", "Plan:", "Plan name", 0, 0);
    HeaterEdit = edit("PlanHeaterEdit", "Heater:", "Heater", 0, 2);
    OperatorEdit = edit("PlanOperatorEdit", "Operator:", "Operator", 1, 0);
    NotesEdit = edit("PlanNotesEdit", "Notes:", "Plan notes", 2, 0);
    // The helper gave the notes a single cell. They are taken out and put back at row 2, column 1,
    // spanning three columns, to reach as far as the boxes above them.
    fields->removeWidget(NotesEdit);
    fields->addWidget(NotesEdit, 2, 1, 1, 3);
    auto* failureLabel = new QLabel("After a failed run:", this);
    OnFailureBox = makeComboBox(this, "PlanOnFailureBox", "After a failed run", kOnFailure);
    failureLabel->setBuddy(OnFailureBox);
    fields->addWidget(failureLabel, 1, 2);
    fields->addWidget(OnFailureBox, 1, 3);
    // activated reports a choice by the operator; setCurrentIndex in showPlan does not raise it.
    connect(OnFailureBox, &QComboBox::activated, this, [this] { check(); });
    static_cast<QVBoxLayout*>(layout())->addLayout(fields);
}

void PlanPage::buildTable() {
    Steps = new QTableWidget(0, kPlanColumnCount, this);
    Steps->setObjectName("PlanSteps");
    Steps->setAccessibleName("Plan steps");
    for (int c = 0; c < kPlanColumnCount; ++c)
        Steps->setHorizontalHeaderItem(c, new QTableWidgetItem(kColumnTitles[c]));
    Steps->setSelectionBehavior(QAbstractItemView::SelectRows);
    Steps->setSelectionMode(QAbstractItemView::SingleSelection);
    QHeaderView* header = Steps->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(true);
    Steps->setColumnWidth(static_cast<int>(PlanColumn::Step), 86);
    Steps->setColumnWidth(static_cast<int>(PlanColumn::Inside), 28);
    Steps->setColumnWidth(static_cast<int>(PlanColumn::Values), 136);
    Steps->setColumnWidth(static_cast<int>(PlanColumn::Limits), 110);
    Steps->verticalHeader()->setDefaultSectionSize(24);
    Steps->horizontalHeaderItem(static_cast<int>(PlanColumn::Inside))
        ->setToolTip("The step is one of the repeat or sweep above it");
    Steps->horizontalHeaderItem(static_cast<int>(PlanColumn::Values))
        ->setToolTip(
            "set, runs: ISetMax=30 mA; Settling=5 s\nwait: 30, or TempAmb=25+-2 hold 10 "
            "timeout 600\nrepeat: 3\nsweep: ISetMax=10, 20, 30 mA");
    Steps->horizontalHeaderItem(static_cast<int>(PlanColumn::Limits))
        ->setToolTip("RAmb 90..110; ThermalResistance ..0.06; variable TempAmb 20..");
    // While a plan runs the table only shows its progress: nothing is typed.
    connect(Steps, &QTableWidget::itemChanged, this, [this] {
        // itemChanged also comes when code changes an item, its colour and tool tip included.
        // Without Filling, the marks set by a check would start another check from inside the
        // first.
        if (!Filling && !Running)
            check();
    });
    // The table alone has a stretch factor here, so it takes the height left over by the rows
    // above and below.
    static_cast<QVBoxLayout*>(layout())->addWidget(Steps, 1);
}

void PlanPage::buildButtons() {
    auto* row = new QHBoxLayout;
    row->setSpacing(4);
    // Makes a button and appends it to the row, so the order of the calls is the order on screen.
    // Exceptions from the command end in the error box through onClick.
    auto button = [this, row](const char* name, const char* caption, const char* accessible,
                              std::function<void()> command) {
        auto* made = new QPushButton(caption, this);
        made->setObjectName(name);
        made->setAccessibleName(accessible);
        onClick(made, std::move(command));
        row->addWidget(made);
        return made;
    };
    AddButton = button("PlanAddButton", "Add", "Add step", [this] { addStep(); });
    DuplicateButton =
        button("PlanDuplicateButton", "Duplicate", "Duplicate step", [this] { duplicateStep(); });
    RemoveButton = button("PlanRemoveButton", "Remove", "Remove step", [this] { removeStep(); });
    UpButton = button("PlanUpButton", "Up", "Move step up", [this] { moveStep(-1); });
    DownButton = button("PlanDownButton", "Down", "Move step down", [this] { moveStep(1); });
    row->addStretch(1);
    OpenButton = button("PlanOpenButton", "Open...", "Open plan", [this] {
        if (const QString path = OpenPlanDialog(dialogFolder()); !path.isEmpty())
            openPlan(path);
    });
    SaveButton = button("PlanSaveButton", "Save...", "Save plan", [this] {
        if (const QString path = SavePlanDialog(dialogFolder()); !path.isEmpty())
            savePlan(path);
    });
    auto* page = static_cast<QVBoxLayout*>(layout());
    page->addLayout(row);
    ProblemLabel = new QLabel(this);
    ProblemLabel->setObjectName("PlanProblem");
    ProblemLabel->setAccessibleName("Plan problem");
    ProblemLabel->setWordWrap(true);
    ProblemLabel->setStyleSheet(kProblemStyle);
    page->addWidget(ProblemLabel);
}

void PlanPage::buildRunView() {
    auto* page = static_cast<QVBoxLayout*>(layout());
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(4);
    auto button = [this, buttons](const char* name, const char* caption,
                                  std::function<void()> command) {
        auto* made = new QPushButton(caption, this);
        made->setObjectName(name);
        // The caption alone says too little to a screen reader: "Start" is announced as "Start
        // plan".
        made->setAccessibleName(QString(caption) + " plan");
        onClick(made, std::move(command));
        buttons->addWidget(made);
        return made;
    };
    StartButton = button("PlanStartButton", "Start", [this] { startPlan(); });
    PauseButton = button("PlanPauseButton", "Pause", [this] { pausePlan(); });
    PauseButton->setToolTip("No further run starts once the one going has ended");
    ResumeButton = button("PlanResumeButton", "Resume", [this] { resumePlan(); });
    AbortButton = button("PlanAbortButton", "Abort", [this] { abortPlan(); });
    buttons->addStretch(1);
    TimeLeftLabel = new QLabel(this);
    TimeLeftLabel->setObjectName("PlanTimeLeft");
    TimeLeftLabel->setAccessibleName("Time left");
    buttons->addWidget(TimeLeftLabel);
    page->addLayout(buttons);

    auto* bars = new QGridLayout;
    bars->setVerticalSpacing(2);
    auto bar = [this, bars](const char* name, const char* caption, int row) {
        auto* progress = new QProgressBar(this);
        progress->setObjectName(name);
        // The colon belongs to the visible caption: "Step:" gives the accessible name "Step
        // progress".
        progress->setAccessibleName(QString(caption).remove(':') + " progress");
        progress->setMaximumHeight(16);
        progress->setValue(0);
        auto* label = new QLabel(caption, this);
        label->setBuddy(progress);
        bars->addWidget(label, row, 0);
        bars->addWidget(progress, row, 1);
        return progress;
    };
    PlanProgress = bar("PlanProgress", "Plan:", 0);
    StepProgress = bar("PlanStepProgress", "Step:", 1);
    page->addLayout(bars);
    StatusLabel = new QLabel("No plan has run.", this);
    StatusLabel->setObjectName("PlanStatus");
    StatusLabel->setAccessibleName("Plan status");
    StatusLabel->setWordWrap(true);
    page->addWidget(StatusLabel);
}

// Reads the table back as plain rows, the form that checking, duplicating and moving work on. A
// missing combo box or item counts as empty or unchecked. The Result column is not read, so rows
// put back through setRows start with empty results.
std::vector<PlanTableRow> PlanPage::rows() const {
    std::vector<PlanTableRow> rows;
    for (int r = 0; r < Steps->rowCount(); ++r) {
        PlanTableRow row;
        const auto* kind =
            qobject_cast<QComboBox*>(Steps->cellWidget(r, static_cast<int>(PlanColumn::Step)));
        row.Kind = kind != nullptr ? kind->currentText().toStdString() : std::string();
        const QTableWidgetItem* inside = Steps->item(r, static_cast<int>(PlanColumn::Inside));
        row.Inside = inside != nullptr && inside->checkState() == Qt::Checked;
        // Each pair joins a column to the member of row that receives its text, so both text
        // columns are read by the same code.
        for (const auto& [column, text] : {std::pair{PlanColumn::Values, &row.Values},
                                           std::pair{PlanColumn::Limits, &row.Limits}})
            if (const QTableWidgetItem* item = Steps->item(r, static_cast<int>(column)))
                *text = item->text().toStdString();
        rows.push_back(row);
    }
    return rows;
}

// Inserts one row with all its cells and runs no check, so the caller has to follow with check().
// The index may be the row count, which appends.
void PlanPage::insertRow(int r, const PlanTableRow& content) {
    // The former value is put back at the end rather than false, because setRows calls this with
    // Filling already set and must stay silent until it has finished.
    const bool filling = std::exchange(Filling, true);
    Steps->insertRow(r);
    auto* kind = makeComboBox(Steps, "PlanStepKind", "Step kind", kStepKinds);
    // A kind that is not in the list leaves the first entry, "set", chosen.
    kind->setCurrentText(QString::fromStdString(content.Kind));
    connect(kind, &QComboBox::activated, this, [this] { check(); });
    Steps->setCellWidget(r, static_cast<int>(PlanColumn::Step), kind);
    auto* inside = new QTableWidgetItem;
    // Without the editable flag the cell offers its check box and takes no typed text.
    inside->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
    inside->setCheckState(content.Inside ? Qt::Checked : Qt::Unchecked);
    Steps->setItem(r, static_cast<int>(PlanColumn::Inside), inside);
    Steps->setItem(r, static_cast<int>(PlanColumn::Values),
                   new QTableWidgetItem(QString::fromStdString(content.Values)));
    Steps->setItem(r, static_cast<int>(PlanColumn::Limits),
                   new QTableWidgetItem(QString::fromStdString(content.Limits)));
    auto* result = new QTableWidgetItem;
    // Results can be selected but not typed over or checked.
    result->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    Steps->setItem(r, static_cast<int>(PlanColumn::Result), result);
    Filling = filling;
}

// Replaces the whole table. Dropping the rows also deletes their items and combo boxes, so
// pointers to them do not survive this call. Filling holds back the checks while rows go in, and
// one check follows for the finished table.
void PlanPage::setRows(const std::vector<PlanTableRow>& rows) {
    const bool filling = std::exchange(Filling, true);
    Steps->setRowCount(0);
    for (const PlanTableRow& row : rows)
        insertRow(Steps->rowCount(), row);
    Filling = filling;
    check();
}

int PlanPage::currentRow() const {
    return Steps->currentRow();
}

void PlanPage::addStep() {
    // The new step goes below the current one, or to the end when none is current. With four rows
    // and row 1 current it becomes row 2.
    const int at = currentRow() < 0 ? Steps->rowCount() : currentRow() + 1;
    std::vector<PlanTableRow> all = rows();
    // A step added below a repeat, a sweep or one of their steps starts out inside it as well. The
    // test at > 0 comes first because the first row has none above it to look at.
    const bool inside = at > 0 && (all[at - 1].Inside || all[at - 1].Kind == "repeat" ||
                                   all[at - 1].Kind == "sweep");
    insertRow(at, {"ambient", inside, "", ""});
    Steps->setCurrentCell(at, static_cast<int>(PlanColumn::Values));
    check();
}

void PlanPage::duplicateStep() {
    const int r = currentRow();
    if (r < 0)
        return;
    // rows() is read before the insertion changes the table, and the copy takes over the Inside
    // mark too. Its Result cell starts empty.
    insertRow(r + 1, rows()[static_cast<size_t>(r)]);
    Steps->setCurrentCell(r + 1, static_cast<int>(PlanColumn::Values));
    check();
}

void PlanPage::removeStep() {
    const int r = currentRow();
    if (r < 0)
        return;
    Steps->removeRow(r);
    check();
}

// Moves the current step by one place, -1 for up and 1 for down. At the first or last row the
// target falls outside the table and nothing happens. A repeat or sweep moves as a single row,
// without the steps inside it.
void PlanPage::moveStep(int by) {
    const int r = currentRow();
    const int to = r + by;
    if (r < 0 || to < 0 || to >= Steps->rowCount())
        return;
    // The table is rebuilt from swapped rows because the kinds are cell widgets, which do not
    // travel with the items. setRows already checks the result, and the selection is set again
    // afterwards because the rebuild lost it.
    std::vector<PlanTableRow> all = rows();
    std::swap(all[static_cast<size_t>(r)], all[static_cast<size_t>(to)]);
    setRows(all);
    Steps->setCurrentCell(to, static_cast<int>(PlanColumn::Values));
}

// Fills the page from a plan. None of the setters for the fields starts a check, so setRows comes
// last: its check then sees the new fields together with the new steps.
void PlanPage::showPlan(const Plan& plan) {
    NameEdit->setText(QString::fromStdString(plan.Name));
    HeaterEdit->setText(QString::fromStdString(plan.Heater));
    OperatorEdit->setText(QString::fromStdString(plan.Operator));
    NotesEdit->setText(QString::fromStdString(plan.Notes));
    OnFailureBox->setCurrentIndex(plan.OnFailure == OnRunFailure::Continue ? 1 : 0);
    setRows(rowsOfSteps(plan.Steps));
}

// Colours a cell and puts the reason into its tool tip. The step kind is a combo box and needs a
// style sheet; the other columns are table items. Colouring an item raises itemChanged, so callers
// must hold Filling, as checkedPlan does.
void PlanPage::markCell(size_t row, PlanColumn column, const QString& why) {
    const int r = static_cast<int>(row);
    if (column == PlanColumn::Step) {
        if (QWidget* kind = Steps->cellWidget(r, static_cast<int>(column))) {
            kind->setStyleSheet("background: #ffcdcd;");
            kind->setToolTip(why);
        }
        return;
    }
    if (QTableWidgetItem* item = Steps->item(r, static_cast<int>(column))) {
        item->setBackground(kProblemColour);
        item->setToolTip(why);
    }
}

// Takes back what markCell did, for combo boxes and items alike. Result is left out, as its cells
// are not marked by a check. Filling must be held here too.
void PlanPage::clearMarks() {
    for (int r = 0; r < Steps->rowCount(); ++r) {
        if (QWidget* kind = Steps->cellWidget(r, static_cast<int>(PlanColumn::Step))) {
            kind->setStyleSheet({});
            kind->setToolTip({});
        }
        for (const PlanColumn column : {PlanColumn::Inside, PlanColumn::Values, PlanColumn::Limits})
            if (QTableWidgetItem* item = Steps->item(r, static_cast<int>(column))) {
                item->setBackground(QBrush());
                item->setToolTip({});
            }
    }
}

// Runs the check for its effects, which are the marks, the row labels, Problem and the problem
// line; the plan itself is dropped.
void PlanPage::check() {
    checkedPlan();
}

// Checks in two stages: first each row's cells are turned into steps, then the whole plan is
// written as text and read by the plan reader. A plan typed here thus meets the same rules as one
// from a file. Returns nothing when either stage finds a problem, with Problem telling why.
std::optional<Plan> PlanPage::checkedPlan() {
    const bool filling = std::exchange(Filling, true);
    // Restores Filling on every way out, the early returns included. A flag left set would switch
    // off the checks on typing for good.
    struct Refill {
        bool& Flag;
        bool Was;
        ~Refill() { Flag = Was; }
    } refill{Filling, filling};
    // Marks of the previous check go first, so a cell put right since then loses its colour.
    clearMarks();
    // A plan not begun yet is no fault: it is told how to begin, not marked as wrong.
    const bool empty = Steps->rowCount() == 0;
    ProblemLabel->setStyleSheet(empty ? QString() : kProblemStyle);
    if (empty) {
        Problem = "the plan holds no step yet";
        ProblemLabel->setText("No step yet: Add one, or Open a plan file.");
        return std::nullopt;
    }
    const RowsRead read = stepsOfRows(rows());
    QStringList labels;
    for (const std::string& label : read.Labels)
        labels << QString::fromStdString(label);
    // The step labels become the row headers, so the number in a reason is the one the operator
    // sees beside the row.
    Steps->setVerticalHeaderLabels(labels);
    if (!read.Problems.empty()) {
        for (const RowProblem& problem : read.Problems)
            markCell(problem.Row, problem.Column, QString::fromStdString(problem.What));
        // Every faulty cell is marked, but the line below the table has room for one reason and
        // gives the first, worded like the reader's own: "the plan, step 3, limits: ...".
        const RowProblem& first = read.Problems.front();
        Problem = QString("%1, step %2, %3: %4")
                      .arg(kPlanName, labels[static_cast<int>(first.Row)],
                           kColumnWords[static_cast<int>(first.Column)],
                           QString::fromStdString(first.What));
        ProblemLabel->setText(sentence(Problem));
        return std::nullopt;
    }
    Plan plan;
    plan.Name = NameEdit->text().toStdString();
    plan.Heater = HeaterEdit->text().toStdString();
    plan.Operator = OperatorEdit->text().toStdString();
    plan.Notes = NotesEdit->text().toStdString();
    plan.OnFailure =
        OnFailureBox->currentIndex() == 1 ? OnRunFailure::Continue : OnRunFailure::Stop;
    plan.Steps = read.Steps;
    // The variables are looked up through tableVariable, just as for a plan opened from a file.
    const PlanRead checked = parsePlanText(kPlanName, planText(plan), tableVariable);
    // A plan without fault gives an empty reason, which also clears the problem line.
    Problem = QString::fromStdString(checked.Problem);
    ProblemLabel->setText(sentence(Problem));
    if (!checked.Problem.empty()) {
        // The reader names the step by its label, so the row is found by comparing labels. A
        // problem that belongs to no step, such as one in the plan's fields, marks no cell and
        // shows in the problem line alone.
        for (size_t r = 0; r < read.Labels.size(); ++r)
            if (!checked.ProblemStep.empty() && read.Labels[r] == checked.ProblemStep)
                markCell(r, columnOfField(checked.ProblemField), Problem);
        return std::nullopt;
    }
    // What is returned is the plan as the reader understood it, not the one put together from the
    // fields.
    return checked.Read;
}

// The reason found by the latest check, uncapitalised; empty when the plan passed.
QString PlanPage::problem() const {
    return Problem;
}

// Begins as the working folder and then follows the last path given to openPlan or savePlan, even
// if that file could not be opened or saved.
QString PlanPage::dialogFolder() const {
    return PlanFolder;
}

// Returns before the file is read. The worker reads the bytes, deliverTo hands them back to the
// page, and planFileRead does the rest. The status line shows the progress meanwhile.
void PlanPage::openPlan(const QString& path) {
    PlanFolder = QFileInfo(path).absolutePath();
    StatusLabel->setText("Opening " + path + "...");
    const std::string name = QFile::encodeName(path).toStdString();
    // The worker gets its own copies of the path and name and leaves the widgets alone, which may
    // be used on the window's thread only.
    FileReader->run([this, path, name](const std::atomic<bool>&) {
        std::string bytes;
        const std::string problem = readPlanBytes(name, bytes);
        deliverTo(this, [this, path, name, problem, bytes = std::move(bytes)] {
            planFileRead(path, name, problem, bytes);
        });
    });
}

// On the window's thread: the table's variables are the cycle's.
void PlanPage::planFileRead(const QString& path, const std::string& name,
                            const std::string& problem, const std::string& bytes) {
    // Started while the file was read (the runner's news of it may still be on its way): the
    // table is the running plan's.
    if (Running || Pending || Core.planRunner().running()) {
        // The bytes read are dropped, and the table and the problem line stay as they are.
        StatusLabel->setText("Not opened while a plan runs: " + path);
        return;
    }
    // A failed read takes precedence below: its reason is shown rather than what the parser makes
    // of the missing bytes.
    const PlanRead read = parsePlanText(name, bytes, tableVariable);
    if (const std::string& why = problem.empty() ? read.Problem : problem; !why.empty()) {
        // The reason may contain the file's name in the local encoding, as it was passed to the
        // reader.
        StatusLabel->setText(QString::fromLocal8Bit(why.c_str()));
        return;
    }
    // Reached by a plan without fault alone, so a failed opening leaves the typed plan untouched.
    showPlan(read.Read);
    StatusLabel->setText("Opened " + path);
}

bool PlanPage::savePlan(const QString& path) {
    PlanFolder = QFileInfo(path).absolutePath();
    // The page is checked afresh, so a plan with a problem never reaches the file and Problem is
    // current for the message below.
    const std::optional<Plan> plan = checkedPlan();
    if (!plan) {
        StatusLabel->setText("Not saved: " + Problem);
        return false;
    }
    // A refused write is in the error box.
    if (!saveChosenFile(path, planText(*plan)))
        return false;
    StatusLabel->setText("Saved " + path);
    return true;
}
