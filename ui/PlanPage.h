// The Plan page: a test plan's steps edited as a table and checked as typed, plan files opened
// and saved, and the plan run on the session's runner with its progress and verdicts drawn from
// the session's news.
#pragma once

#include <QDateTime>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "control/SessionEvent.h"
#include "control/UnfinishedPlan.h"
#include "plan/Plan.h"
#include "ui/PlanTableRows.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;
class Session;
class WorkerThread;

// A reason as a sentence of its own: its first letter a capital.
QString sentence(const QString& text);

class PlanPage : public QWidget {
    Q_OBJECT

public:
    explicit PlanPage(Session& session, QWidget* parent = nullptr);
    // Waits for a report being written.
    ~PlanPage() override;

    // The session's news: the plan's start, each action's start and end, pause, resume and
    // end (which writes report.pdf into the plan's folder); each cycle's end for the time left.
    void onSessionEvent(const SessionEvent& event);

    // The table's rows and the plan's fields.
    std::vector<PlanTableRow> rows() const;
    void showPlan(const Plan& plan);
    // The plan as the fields and the table give it, checked by the plan reader; none, with the
    // reason shown below the table and the faulty cell marked, when it is not good.
    std::optional<Plan> checkedPlan();
    // The reason shown for a plan that is not good; empty when it is.
    QString problem() const;

    void addStep();
    void duplicateStep();
    void removeStep();
    void moveStep(int by);  // -1 up, +1 down
    // A plan file into the table, read on a thread of its own (a file on a slow or hung file
    // system never holds the window or the cycle); the reason is shown when it cannot be read.
    void openPlan(const QString& path);
    // The plan into the file; false, with the reason shown, when it is not good or not written.
    bool savePlan(const QString& path);

    // Starts the plan on the session's runner; false, with the reason in one sentence, when it
    // does not start.
    bool startPlan();
    void pausePlan();
    void resumePlan();
    void abortPlan();
    // At start: the newest unfinished plan in the results folder, offered to be resumed. The
    // folder is looked through on a thread of its own; resumeLooked follows.
    void offerResume();

    // Controls, for the window's tests; each has an accessible name.
    QLineEdit* NameEdit = nullptr;
    QLineEdit* HeaterEdit = nullptr;
    QLineEdit* OperatorEdit = nullptr;
    QLineEdit* NotesEdit = nullptr;
    QComboBox* OnFailureBox = nullptr;
    QTableWidget* Steps = nullptr;
    QPushButton* AddButton = nullptr;
    QPushButton* DuplicateButton = nullptr;
    QPushButton* RemoveButton = nullptr;
    QPushButton* UpButton = nullptr;
    QPushButton* DownButton = nullptr;
    QPushButton* OpenButton = nullptr;
    QPushButton* SaveButton = nullptr;
    QLabel* ProblemLabel = nullptr;  // why the plan as typed is not good
    QPushButton* StartButton = nullptr;
    QPushButton* PauseButton = nullptr;
    QPushButton* ResumeButton = nullptr;
    QPushButton* AbortButton = nullptr;
    QProgressBar* PlanProgress = nullptr;
    QProgressBar* StepProgress = nullptr;
    QLabel* TimeLeftLabel = nullptr;
    QLabel* StatusLabel = nullptr;  // the plan's state, or why it did not start

    // Dialogs, replaced by tests: the plan file to open or to save to, from the folder.
    std::function<QString(const QString& folder)> OpenPlanDialog;
    std::function<QString(const QString& folder)> SavePlanDialog;
    // The question whether to resume, answered later through the call (true: yes).
    std::function<void(const QString& question, std::function<void(bool)> answer)> AskResume;

    // The plan's folder of the last plan that ended, and whether its report was written.
    QString lastFolder() const { return EndedFolder; }

signals:
    // The plan ended and its report is written (or why not is shown); the report is written on
    // a thread of its own, so this comes from the event loop after the plan's end.
    void planEnded();
    // The look for an unfinished plan is done, whether one was offered or not.
    void resumeLooked();

private:
    void buildFields();
    void buildTable();
    void buildButtons();
    void buildRunView();
    void insertRow(int row, const PlanTableRow& content);
    void setRows(const std::vector<PlanTableRow>& rows);
    int currentRow() const;
    void check();
    void markCell(size_t row, PlanColumn column, const QString& why);
    void clearMarks();
    void showEditing(bool editable);
    void showResult(const PlanRow& row);
    void showCurrent(const std::string& label);
    void showTimeLeft(uint32_t tickMs);
    void prepareRun(const Plan& plan, const std::vector<PlanRow>& doneBefore);
    void showStart(const PlanChanged& news);
    void showEnd(const PlanChanged& news);
    void reportWritten(const QString& status, const QString& summary, const QString& body);
    void planFileRead(const QString& path, const std::string& name, const std::string& problem,
                      const std::string& bytes);
    void askResume(const std::optional<UnfinishedPlan>& found, const std::string& problem,
                   const std::string& bytes);
    void tryPendingResume(uint32_t tickMs);
    void resumeFound(const UnfinishedPlan& found, const Plan& plan);
    void updateRunButtons();
    QString dialogFolder() const;

    Session& Core;
    QString Problem;
    QString PlanFolder;  // the folder the plan file dialogs open in: the last one used
    bool Filling = false;
    // The plan as it runs.
    bool Running = false;
    bool Paused = false;
    Plan Started;
    std::vector<std::string> Labels;          // per table row when it started
    std::map<std::string, size_t> ActionsOf;  // per step label, how many actions it has
    std::map<std::string, size_t> DoneOf;
    std::string CurrentLabel;
    std::vector<PlanRow> Done;
    std::vector<PlanRow> DoneBefore;  // a resumed plan's rows from its state file
    QDateTime StartedAt;
    uint32_t LeftMs = 0;
    std::optional<uint32_t> LeftToldAtMs;  // the cycle's tick count when LeftMs was told
    uint32_t LastTickMs = 0;
    QString EndedFolder;
    // A plan to resume once the instrument answers.
    struct PendingResume {
        Plan Resumed;
        UnfinishedPlan Found;
        std::optional<uint32_t> FirstTryMs;
    };
    std::optional<PendingResume> Pending;
    // Last, so that they end first: reads plan files and looks for an unfinished plan; lays out
    // and prints the report. Both away from the cycle.
    std::unique_ptr<WorkerThread> FileReader;
    std::unique_ptr<WorkerThread> ReportWriter;
};
