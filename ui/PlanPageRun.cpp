// The Plan page while a plan runs: started, paused, resumed and aborted on the session's runner,
// and drawn from the session's news alone; the report and the notification at its end.
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>

#include "control/PlanRunner.h"
#include "control/Session.h"
#include "model/VariableTable.h"
#include "plan/PlanActions.h"
#include "plan/PlanReader.h"
#include "plan/PlanWriter.h"
#include "ui/DesktopNotice.h"
#include "ui/PlanPage.h"
#include "ui/PlanReport.h"
#include "ui/WorkerThread.h"

namespace {

// A plan offered for resuming at start waits this long for the instrument to answer.
constexpr uint32_t kResumeWaitMs = 10000;
const QColor kCurrentColour(255, 236, 153);
const QColor kPassColour(205, 240, 210);
const QColor kFailColour(255, 205, 205);
// Given back to the table by showEditing(true) when a plan ends; while one runs the table has no
// edit triggers.
constexpr QAbstractItemView::EditTriggers kEditTriggers = QAbstractItemView::DoubleClicked |
                                                          QAbstractItemView::EditKeyPressed |
                                                          QAbstractItemView::AnyKeyPressed;

// Plans are started in, and unfinished ones looked for in, the program's working directory, so an
// interrupted plan is found again only from the same directory. encodeName gives the path in the
// file system's own encoding.
std::string resultsFolder() {
    return QFile::encodeName(QDir::currentPath()).toStdString();
}

// For folders and the runner's reasons, which are in the locale's encoding. Names, labels and
// verdicts go through fromStdString instead, which takes UTF-8.
QString local(const std::string& text) {
    return QString::fromLocal8Bit(text.c_str());
}

// Rounds up to whole seconds, so 1 ms still shows as "1 s" and 59001 ms as "1 min 0 s". From an
// hour on the seconds are dropped: 3725000 ms gives "1 h 2 min".
QString durationText(uint32_t ms) {
    const uint32_t seconds = (ms + 999) / 1000;
    if (seconds < 60)
        return QString("%1 s").arg(seconds);
    if (seconds < 3600)
        return QString("%1 min %2 s").arg(seconds / 60).arg(seconds % 60);
    return QString("%1 h %2 min").arg(seconds / 3600).arg(seconds / 60 % 60);
}

// A row without a verdict shows its outcome, and its reason is left out. With one, verdict "fail",
// pass 3 and reason "too hot" give "fail (pass 3): too hot". Pass 0 adds nothing.
QString resultText(const PlanRow& row) {
    const QString pass = row.Pass > 0 ? QString(" (pass %1)").arg(row.Pass) : QString();
    if (row.Verdict.empty())
        return QString::fromStdString(row.Outcome) + pass;
    QString text = QString::fromStdString(row.Verdict) + pass;
    if (!row.Reason.empty())
        text += ": " + QString::fromStdString(row.Reason);
    return text;
}

}  // namespace

// Must come before the runner's start, because the news that follows is drawn from what is set
// here. The labels are taken from the table, so the table has to show this plan already. ActionsOf
// counts the expanded actions: a step that is repeated five times has five under its label.
void PlanPage::prepareRun(const Plan& plan, const std::vector<PlanRow>& doneBefore) {
    Started = plan;
    Labels = stepsOfRows(rows()).Labels;
    ActionsOf.clear();
    for (const PlanAction& action : expandPlan(plan))
        ++ActionsOf[action.Step];
    DoneBefore = doneBefore;
}

bool PlanPage::startPlan() {
    // Running is set by showStart when the runner's news arrives, not by this method.
    if (Running)
        return false;
    const std::optional<Plan> plan = checkedPlan();
    if (!plan) {
        StatusLabel->setText("Not started: " + Problem);
        return false;
    }
    // The empty list matters: it drops the rows of a plan resumed earlier, which showStart would
    // otherwise count as done in this one.
    prepareRun(*plan, {});
    PlanRunOptions options;
    options.ResultsFolder = resultsFolder();
    // The text is made from the plan just checked, not from the file it was opened from, so edits
    // not yet saved are in it.
    options.PlanFileBytes = planText(*plan);
    // The runner answers with the reason for refusing, or with an empty string when it takes the
    // plan.
    if (const std::string refused = Core.planRunner().start(*plan, options); !refused.empty()) {
        StatusLabel->setText(sentence(local(refused)) + ".");
        return false;
    }
    return true;
}

void PlanPage::pausePlan() {
    Core.planRunner().pause();
}

void PlanPage::resumePlan() {
    Core.planRunner().resume();
}

void PlanPage::abortPlan() {
    Core.planRunner().abort();
    StatusLabel->setText("Aborting: the run going ends and the heater goes to its safe current.");
}

void PlanPage::onSessionEvent(const SessionEvent& event) {
    if (const auto* cycle = std::get_if<CycleEnded>(&event)) {
        // Kept up to date without a plan running too, since the next plan news takes it as the
        // moment its time left was told.
        LastTickMs = cycle->TickMs;
        if (Running)
            showTimeLeft(cycle->TickMs);
        tryPendingResume(cycle->TickMs);
        return;
    }
    const auto* news = std::get_if<PlanChanged>(&event);
    if (news == nullptr)
        return;
    // Plan news brings a fresh estimate, and the tick it is counted down from is set with it. The
    // two must change together, or showTimeLeft would take the wrong span off.
    LeftMs = news->LeftMs;
    LeftToldAtMs = LastTickMs;
    switch (news->Change) {
        case PlanChange::Started:
            showStart(*news);
            break;
        case PlanChange::StepStarted: {
            showCurrent(news->Step);
            // Index counts from 0 and so is also the number of actions already behind: for the
            // third of ten the bar stands at 2 and the text says "action 3 of 10". StepEnded then
            // moves the bar to 3.
            PlanProgress->setRange(0, static_cast<int>(news->Total));
            PlanProgress->setValue(static_cast<int>(news->Index));
            const size_t actions = ActionsOf[news->Step];
            // A step of one action shows that it is busy; a repeat's or sweep's, how far it is.
            StepProgress->setRange(0, actions > 1 ? static_cast<int>(actions) : 0);
            StepProgress->setValue(static_cast<int>(DoneOf[news->Step]));
            StatusLabel->setText(
                QString("Step %1 (%2), action %3 of %4.")
                    .arg(QString::fromStdString(news->Step), QString::fromStdString(news->Kind))
                    .arg(news->Index + 1)
                    .arg(news->Total));
            break;
        }
        case PlanChange::StepEnded: {
            Done.push_back(news->Row);
            const size_t done = ++DoneOf[news->Row.Step];
            showResult(news->Row);
            PlanProgress->setValue(static_cast<int>(news->Index + 1));
            // At least 1, because a range of 0 to 0 is Qt's busy display: a step of one action
            // goes from busy to full here.
            StepProgress->setRange(
                0, static_cast<int>(std::max<size_t>(1, ActionsOf[news->Row.Step])));
            StepProgress->setValue(static_cast<int>(done));
            break;
        }
        case PlanChange::Paused:
            // Set from the news and not in pausePlan, so the buttons show what the runner did
            // rather than what was asked of it.
            Paused = true;
            StatusLabel->setText("Paused: no further action starts until Resume.");
            break;
        case PlanChange::Resumed:
            Paused = false;
            StatusLabel->setText("Resumed.");
            break;
        case PlanChange::Ended:
            showEnd(*news);
            break;
    }
    // After the switch, because both calls read the flags it sets; at the end of a plan
    // showTimeLeft finds Running false and clears its label.
    updateRunButtons();
    showTimeLeft(LastTickMs);
}

void PlanPage::showStart(const PlanChanged& news) {
    Running = true;
    Paused = false;
    StartedAt = QDateTime::currentDateTimeUtc();
    // A resumed plan begins with the rows of its state file, so its report covers the earlier
    // actions too and the step progress counts them.
    Done = DoneBefore;
    DoneOf.clear();
    for (int r = 0; r < Steps->rowCount(); ++r)
        if (QTableWidgetItem* result = Steps->item(r, static_cast<int>(PlanColumn::Result))) {
            result->setText({});
            result->setBackground(QBrush());
        }
    for (const PlanRow& row : Done) {
        ++DoneOf[row.Step];
        showResult(row);
    }
    showEditing(false);
    // The highlight of the step going shows, not a row picked for editing.
    Steps->clearSelection();
    PlanProgress->setRange(0, static_cast<int>(std::max<size_t>(1, news.Total)));
    PlanProgress->setValue(static_cast<int>(news.Index));
    StatusLabel->setText(
        QString("Plan \"%1\" for %2 runs into %3.")
            .arg(QString::fromStdString(news.Plan),
                 news.Heater.empty() ? QString("its heater") : QString::fromStdString(news.Heater),
                 local(news.Folder)));
}

void PlanPage::showEnd(const PlanChanged& news) {
    Running = false;
    Paused = false;
    // An empty label matches no row, so this takes the highlight away.
    showCurrent({});
    showEditing(true);
    StepProgress->setRange(0, 1);
    // Full only when the plan came to a verdict of its own; any other end leaves the bar empty.
    StepProgress->setValue(news.End == PlanEnd::Passed || news.End == PlanEnd::Failed ? 1 : 0);
    const QString verdict = planEndName(news.End);
    QString status = "Plan " + verdict;
    if (!news.Reason.empty())
        status += ": " + local(news.Reason);
    // A reason may bring its own full stop.
    if (!status.endsWith('.'))
        status += ".";
    EndedFolder = local(news.Folder);
    // The report is filled here, on the window's thread, and handed to the writer as a copy.
    // Running is already false, so another plan may start and replace Done, Started and StartedAt
    // while the writer is still at work.
    PlanReport report;
    report.Plan = QString::fromStdString(news.Plan);
    report.Heater = QString::fromStdString(news.Heater);
    report.Folder = EndedFolder;
    report.Operator = QString::fromStdString(Started.Operator);
    report.Start = StartedAt;
    report.End = QDateTime::currentDateTimeUtc();
    report.Rows = Done;
    report.Verdict = verdict;
    report.Reason = local(news.Reason);
    const QString path = EndedFolder + "/report.pdf";
    StatusLabel->setText(status + " Writing the report...");
    const QString summary = "Plan " + report.Plan + " " + verdict;
    const QString body = news.Reason.empty() ? path : local(news.Reason);
    // Only the file is written on the writer's thread. The labels belong to the window's thread,
    // so the outcome goes back through deliverTo.
    ReportWriter->run([this, report, path, status, summary, body](const std::atomic<bool>&) {
        const QString failure = writePlanReport(path, report);
        const QString told = failure.isEmpty() ? " Report: " + path : " " + failure + ".";
        deliverTo(this, [this, shown = status + told, summary, body] {
            reportWritten(shown, summary, body);
        });
    });
}

void PlanPage::reportWritten(const QString& status, const QString& summary, const QString& body) {
    StatusLabel->setText(status);
    // An operator with the window in front has the status label to read; the desktop notice is for
    // one who is elsewhere.
    if (!window()->isActiveWindow())
        notifyDesktop(summary, body);
    emit planEnded();
}

void PlanPage::showResult(const PlanRow& row) {
    // Labels[r] belongs to table row r as it stood at the start. This holds during a run because
    // showEditing disables the buttons that add, remove or move rows.
    for (size_t r = 0; r < Labels.size() && static_cast<int>(r) < Steps->rowCount(); ++r) {
        if (Labels[r] != row.Step)
            continue;
        QTableWidgetItem* result =
            Steps->item(static_cast<int>(r), static_cast<int>(PlanColumn::Result));
        // A repeat's or sweep's step keeps showing a failed pass over later ones that passed.
        if (result == nullptr || (result->data(Qt::UserRole).toBool() && row.Verdict != "fail"))
            return;
        result->setText(resultText(row));
        result->setToolTip(resultText(row) +
                           (row.Detail.empty() ? QString() : "\n" + local(row.Detail)));
        // Whether the result shown is a failure, kept as data for the check above: after a failed
        // pass 2, a passed pass 3 changes nothing, while a failed pass 4 replaces the text.
        result->setData(Qt::UserRole, row.Verdict == "fail");
        if (!row.Verdict.empty())
            result->setBackground(row.Verdict == "fail" ? kFailColour : kPassColour);
    }
}

void PlanPage::showCurrent(const std::string& label) {
    CurrentLabel = label;
    for (int r = 0; r < Steps->rowCount(); ++r) {
        // Without the test for an empty label, a row whose own label is empty would light up when
        // the highlight is to be cleared.
        const bool current = !label.empty() && static_cast<size_t>(r) < Labels.size() &&
                             Labels[static_cast<size_t>(r)] == label;
        // The Result column is left out, since its background carries the verdict's colour.
        for (const PlanColumn column : {PlanColumn::Inside, PlanColumn::Values, PlanColumn::Limits})
            if (QTableWidgetItem* item = Steps->item(r, static_cast<int>(column)))
                item->setBackground(current ? QBrush(kCurrentColour) : QBrush());
        if (current)
            Steps->scrollToItem(Steps->item(r, static_cast<int>(PlanColumn::Values)));
    }
}

void PlanPage::showTimeLeft(uint32_t tickMs) {
    if (!Running) {
        TimeLeftLabel->clear();
        return;
    }
    // Unsigned subtraction stays right when the tick count wraps round: told at 4294967196 and now
    // at 200 is 300 ms. With 90000 ms told at tick 5000, tick 12000 leaves 83000 ms, shown as "1
    // min 23 s". An estimate that has run out stays at 0 s.
    const uint32_t since = LeftToldAtMs ? tickMs - *LeftToldAtMs : 0;
    TimeLeftLabel->setText("About " + durationText(LeftMs > since ? LeftMs - since : 0) + " left");
}

void PlanPage::showEditing(bool editable) {
    // Changing an item's flags makes the table report the item as changed, so Filling is held true
    // meanwhile. The earlier value is put back rather than false, so that a call made during a
    // filling does not end it.
    const bool filling = std::exchange(Filling, true);
    Steps->setEditTriggers(editable ? kEditTriggers : QAbstractItemView::NoEditTriggers);
    for (int r = 0; r < Steps->rowCount(); ++r) {
        if (QWidget* kind = Steps->cellWidget(r, static_cast<int>(PlanColumn::Step)))
            kind->setEnabled(editable);
        if (QTableWidgetItem* inside = Steps->item(r, static_cast<int>(PlanColumn::Inside)))
            inside->setFlags(editable ? inside->flags() | Qt::ItemIsUserCheckable
                                      : inside->flags() & ~Qt::ItemIsUserCheckable);
    }
    Filling = filling;
    // Read-only rather than disabled, so the text can still be selected and copied during a run.
    for (QLineEdit* edit : {NameEdit, HeaterEdit, OperatorEdit, NotesEdit})
        edit->setReadOnly(!editable);
    // The list's type is spelled out because a combo box and push buttons give no common pointer
    // type to deduce. SaveButton is not in it and keeps its state during a run.
    for (QWidget* control :
         std::initializer_list<QWidget*>{OnFailureBox, AddButton, DuplicateButton, RemoveButton,
                                         UpButton, DownButton, OpenButton})
        control->setEnabled(editable);
}

void PlanPage::updateRunButtons() {
    // Start is also off while a plan waits to be resumed, as that one will start by itself.
    // Whoever changes Running, Paused or Pending has to call this afterwards.
    StartButton->setEnabled(!Running && !Pending);
    PauseButton->setEnabled(Running && !Paused);
    ResumeButton->setEnabled(Running && Paused);
    AbortButton->setEnabled(Running);
}

void PlanPage::offerResume() {
    // The thread only searches and reads bytes; parsing waits for askResume on the window's
    // thread. With nothing found the problem stays empty and askResume returns at once.
    FileReader->run([this, results = resultsFolder()](const std::atomic<bool>&) {
        std::optional<UnfinishedPlan> found = planToOfferResuming(results);
        std::string bytes;
        const std::string problem =
            found ? readPlanBytes(found->Folder + "/plan.json", bytes) : std::string();
        deliverTo(this, [this, found = std::move(found), problem, bytes = std::move(bytes)] {
            askResume(found, problem, bytes);
            emit resumeLooked();
        });
    });
}

// On the window's thread: the table's variables are the cycle's.
void PlanPage::askResume(const std::optional<UnfinishedPlan>& found, const std::string& problem,
                         const std::string& bytes) {
    // A plan started meanwhile is the operator's answer.
    if (!found || Running || Pending || Core.planRunner().running())
        return;
    const std::string planFile = found->Folder + "/plan.json";
    const PlanRead read = parsePlanText(planFile, bytes, tableVariable);
    // The text is parsed even after a failed read, so the read's own reason is taken first.
    if (const std::string& why = problem.empty() ? read.Problem : problem; !why.empty()) {
        StatusLabel->setText("The unfinished plan in " + local(found->Folder) +
                             " cannot be resumed: " + local(why) + ".");
        return;
    }
    // Counted in expanded actions, the same unit as NextAction. That index starts at 0, so it is
    // also the number done: 7 means actions 0 to 6 are behind.
    const size_t total = expandPlan(read.Read).size();
    const QString question =
        QString(
            "The plan \"%1\" for heater %2 did not finish: %3 of %4 actions were done.\n\n"
            "Resume plan?")
            .arg(QString::fromStdString(found->State.PlanName),
                 found->State.Heater.empty() ? QString("(none)")
                                             : QString::fromStdString(found->State.Heater))
            .arg(found->State.NextAction)
            .arg(total);
    // The answer may come after this method has returned, so the call holds copies and not the
    // references passed in. A no changes nothing here.
    AskResume(question, [this, found = *found, plan = read.Read](bool yes) {
        if (yes)
            resumeFound(found, plan);
    });
}

void PlanPage::resumeFound(const UnfinishedPlan& found, const Plan& plan) {
    // The table is filled first, because prepareRun later takes the step labels from it. The
    // heater comes after, so that the one the run was made for replaces what the plan put there.
    showPlan(plan);
    HeaterEdit->setText(QString::fromStdString(found.State.Heater));
    Pending = PendingResume{plan, found, std::nullopt};
    StatusLabel->setText("The plan resumes once the instrument answers.");
    updateRunButtons();
}

void PlanPage::tryPendingResume(uint32_t tickMs) {
    if (!Pending)
        return;
    // The wait is counted from the first cycle that ends after the yes, not from the yes itself.
    if (!Pending->FirstTryMs)
        Pending->FirstTryMs = tickMs;
    // Repeated with each try, so the rows done before are in place whenever the runner accepts.
    prepareRun(Pending->Resumed, Pending->Found.State.Rows);
    PlanRunOptions options;
    // The state tells the runner where to go on, and the folder is the unfinished run's own rather
    // than a new one.
    options.Resume = Pending->Found.State;
    options.Folder = Pending->Found.Folder;
    const std::string refused = Core.planRunner().start(Pending->Resumed, options);
    // A refusal for whatever reason is tried again at the next cycle without being shown. With the
    // first try at tick 5000, tick 15000 still waits and 15001 gives up, showing the last reason.
    // The unsigned difference holds when the tick count wraps round.
    if (refused.empty() || tickMs - *Pending->FirstTryMs > kResumeWaitMs) {
        if (!refused.empty())
            StatusLabel->setText(sentence(local(refused)) + ".");
        // Also needed after a start that succeeded, or the next cycle would start the plan again.
        Pending.reset();
        updateRunButtons();
    }
}
