// Tests of the Plan page's editor: its place among the pages, the table's edits, plan files
// saved and opened again, and each bad field shown with its reason before anything starts.
#include <sys/stat.h>

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QUrl>
#include <cmath>
#include <functional>
#include <memory>

#include "UiFixture.h"
#include "model/VariableTable.h"
#include "plan/PlanActions.h"
#include "plan/PlanReader.h"
#include "tests/ui/PlanTable.h"
#include "ui/PlanReport.h"
#include "ui/UnitQuorinMetMain.h"

namespace {

// Drives the plan editor through its own widgets and checks what it shows, saves, loads and
// refuses, with no plan ever started. Each test gets a fresh page on the session and a temporary
// folder, fills the table with typeRows, then reads back rows(), problem() and the labels. Saved
// files go through the plan reader and through a second page, so a round trip is checked from both
// sides. The report tests build a PlanReport by hand and need no run. Opening a file is
// asynchronous, so openedAll must come between openPlan or the Open button and any look at the
// result.
class PlanPageTest : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        Page = std::make_unique<PlanPage>(testSession());
        Page->NameEdit->setText("lot 7");
        // QLineEdit emits textEdited only for a user's typing, not for setText, so the signal is
        // sent by hand for the page to see an edit.
        emit Page->NameEdit->textEdited("lot 7");
    }

    // A file that does not open is recorded as a failure and gives an empty array. EXPECT is used
    // because ASSERT cannot return from a function with a value.
    QByteArray bytesOf(const QString& path) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        return file.readAll();
    }

    // Until the plan files asked for are read (on a thread of the page's own) and shown.
    static bool openedAll(const PlanPage& page) {
        // The status text is the only sign of progress used here: done means it no longer starts
        // with "Opening", whether the file was taken or refused. False means it was still opening
        // after 10 seconds.
        return QTest::qWaitFor([&page] { return !page.StatusLabel->text().startsWith("Opening"); },
                               10000);
    }

    std::unique_ptr<PlanPage> Page;
    QTemporaryDir Folder;
};

// One row of each kind of step, as kind, inside, values and limits; true puts a row inside the
// repeat or sweep above it. Numbered from the top, the rows are 1 to 4, then sweep 5 with 5.1 and
// 5.2, then repeat 6 with 6.1. Tests rely on the positions, so a row put in between shifts the
// indices and the action count they expect.
const std::vector<PlanTableRow> kPlanRows = {
    {"set", false, "Settling=0.5 s; DeltaISet=2.5 mA", ""},
    {"wait", false, "TempAmb=25+-2 hold 10 timeout 600", ""},
    {"ambient", false, "", "RAmb 90..110"},
    {"cv", false, "ISetMax=30 mA", "ThermalResistance 0.02..0.06; HighestTemperature ..400"},
    {"sweep", false, "ISetMax=10, 20, 30 mA", ""},
    {"transient", true, "", "ThermalTimeConstant ..2"},
    {"wait", true, "30", ""},
    {"repeat", false, "3", ""},
    {"ambient", true, "", "variable RAmb ..110"},
};

TEST_F(PlanPageTest, IsTheTabAfterPlotWithAccessibleControls) {
    TForm1 window(testSession());
    // Stopped so that no tick of the window's timer changes anything while the pages are checked.
    window.Timer1->stop();
    QTabWidget* pages = window.PageControl1;
    const char* const captions[] = {"Config", "DataSet", "Process", "About", "Plot", "Plan"};
    // Ends the test if a page is missing, since widget(5) would then be null. More pages after
    // Plan are allowed.
    ASSERT_GE(pages->count(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(pages->tabText(i), captions[i]) << i;
    EXPECT_EQ(pages->widget(5), window.PlanPage1);
    EXPECT_EQ(pages->currentIndex(), 0) << "the window still opens on Config";
    // A row must exist before the search below, so that the widgets the table sets into its cells
    // are among the children found.
    typeRows(*window.PlanPage1, {{"cv", false, "", ""}});
    for (QWidget* control : window.PlanPage1->findChildren<QWidget*>()) {
        // Picks the kinds of control a user works or reads a value from; plain labels are passed
        // over. A control whose object name does not start with "Plan" is not checked, so a new
        // one needs that prefix to be covered.
        const bool operated = qobject_cast<QPushButton*>(control) != nullptr ||
                              qobject_cast<QLineEdit*>(control) != nullptr ||
                              qobject_cast<QComboBox*>(control) != nullptr ||
                              qobject_cast<QTableWidget*>(control) != nullptr ||
                              qobject_cast<QProgressBar*>(control) != nullptr;
        // The table's own editor and scroll bars are Qt's.
        if (operated && control->objectName().startsWith("Plan")) {
            EXPECT_FALSE(control->accessibleName().isEmpty())
                << control->objectName().toStdString();
        }
    }
}

TEST_F(PlanPageTest, AnEmptyPlanSaysHowToBeginWithoutAFaultAndDoesNotStart) {
    // The returned plan is dropped: what matters here is the text the check leaves in the label.
    Page->checkedPlan();
    EXPECT_EQ(Page->ProblemLabel->text(), "No step yet: Add one, or Open a plan file.");
    EXPECT_TRUE(Page->ProblemLabel->styleSheet().isEmpty()) << "not in the colour of a fault";
    EXPECT_FALSE(Page->startPlan());
    EXPECT_EQ(Page->StatusLabel->text(), "Not started: the plan holds no step yet");

    Page->AddButton->click();
    // A step just added is valid as it stands, so both the problem and the hint go at once.
    EXPECT_EQ(Page->problem(), "");
    EXPECT_TRUE(Page->ProblemLabel->text().isEmpty());
    Page->RemoveButton->click();
    EXPECT_EQ(Page->ProblemLabel->text(), "No step yet: Add one, or Open a plan file.");
}

TEST_F(PlanPageTest, TheTableEditedSavedAndOpenedAgainIsTheSamePlan) {
    typeRows(*Page, kPlanRows);
    // Duplicated, moved and removed again: the edits land where they should.
    Page->Steps->setCurrentCell(2, 2);
    // The selection follows the copy through all four clicks, with no cell chosen again. The copy
    // of row 2 lands in row 3, Down swaps it with the cv row into row 4, Up brings it back to row
    // 3, and Remove takes it out, leaving the nine rows as typed.
    Page->DuplicateButton->click();
    EXPECT_EQ(Page->rows()[3], kPlanRows[2]);
    Page->DownButton->click();
    EXPECT_EQ(Page->rows()[4], kPlanRows[2]);
    EXPECT_EQ(Page->rows()[3], kPlanRows[3]);
    Page->UpButton->click();
    Page->RemoveButton->click();
    ASSERT_EQ(Page->rows(), kPlanRows);
    ASSERT_EQ(Page->problem(), "");
    // Row 6 counts from 0: it is the second step inside the sweep, which is the fifth outer step,
    // hence 5.2.
    EXPECT_EQ(Page->Steps->verticalHeaderItem(6)->text(), "5.2");
    Page->HeaterEdit->setText("H-0042");
    Page->OperatorEdit->setText("A. Weber");

    const QString saved = Folder.filePath("saved.json");
    // Stands in for the file dialog, which would otherwise wait for a user.
    Page->SavePlanDialog = [&saved](const QString&) { return saved; };
    Page->SaveButton->click();
    // Read with the plan reader rather than the page, so an error the page made alike in saving
    // and opening would still show.
    const PlanRead read = readPlanFile(saved.toStdString(), tableVariable);
    ASSERT_EQ(read.Problem, "");
    EXPECT_EQ(read.Read.Heater, "H-0042");
    // 16 fits 4 single steps, 3 sweep values with 3 actions each (set the value, transient, wait)
    // and 3 passes of the repeated ambient run: 4 + 9 + 3.
    EXPECT_EQ(expandPlan(read.Read).size(), 16u) << "the example plan's actions";

    // A page with nothing typed into it, so whatever its fields hold after opening came from the
    // file.
    PlanPage opened(testSession());
    opened.OpenPlanDialog = [&saved](const QString&) { return saved; };
    opened.OpenButton->click();
    ASSERT_TRUE(openedAll(opened));
    EXPECT_EQ(opened.StatusLabel->text(), "Opened " + saved);
    EXPECT_EQ(opened.rows(), kPlanRows);
    EXPECT_EQ(opened.NameEdit->text(), "lot 7");
    EXPECT_EQ(opened.OperatorEdit->text(), "A. Weber");
    const QString again = Folder.filePath("again.json");
    opened.SavePlanDialog = [&again, this](const QString& folder) {
        EXPECT_EQ(folder, Folder.path()) << "the dialog opens where the last plan file was";
        return again;
    };
    opened.SaveButton->click();
    // Comparing bytes also covers what the checks above leave out, such as the heater, and shows
    // that opening and saving add or reorder nothing.
    EXPECT_EQ(bytesOf(again), bytesOf(saved));
}

// What is not a plan file is refused with the file and the reason, and the table stays.
TEST_F(PlanPageTest, OpeningWhatIsNoPlanFileSaysWhyAndKeepsTheTable) {
    typeRows(*Page, {{"ambient", false, "", ""}});
    // A blocking open of a FIFO for reading waits until someone opens it for writing, which nobody
    // does here. A page that simply opened it would stay at "Opening" and fail in openedAll.
    const std::string fifo = Folder.filePath("fifo.json").toStdString();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const QString binary = Folder.filePath("binary.json");
    QFile file(binary);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The length is given because the data starts with a zero byte, where a C string would end.
    file.write(QByteArray("\x00\xff\x7f{", 4));
    file.close();
    // Reason is a part of the status text, not the whole. For the binary file just its name is
    // asked for, so the parser's wording is free to change.
    const struct {
        QString Path;
        const char* Reason;
    } cases[] = {
        {QString::fromStdString(fifo), "not a regular file"},
        {Folder.path(), "not a regular file"},
        {Folder.filePath("missing.json"), "No such file"},
        {binary, "binary.json"},
    };
    for (const auto& c : cases) {
        Page->openPlan(c.Path);
        ASSERT_TRUE(openedAll(*Page)) << c.Path.toStdString();
        const std::string told = Page->StatusLabel->text().toStdString();
        EXPECT_NE(told.find(c.Reason), std::string::npos) << told;
        // The one row typed at the start must outlast every refusal, as the cases share one page.
        EXPECT_EQ(Page->rows().size(), 1u) << c.Path.toStdString();
    }
}

TEST_F(PlanPageTest, TheReportNamesThePlanEachStepItsFiguresAndTheVerdicts) {
    PlanReport report;
    report.Plan = "lot 7";
    report.Heater = "H-<7>";
    report.Operator = "A. Weber";
    report.Start = QDateTime(QDate(2026, 5, 1), QTime(12, 0), Qt::UTC);
    // 90 seconds after 12:00:00 gives the 12:01:30 expected below; fixed UTC times keep the text
    // the same in any time zone.
    report.End = report.Start.addSecs(90);
    PlanRow ambient;
    ambient.Step = "2";
    ambient.Kind = "ambient";
    ambient.Outcome = "completed";
    // Alpha has no value, to check that such a figure is left out rather than shown empty or as
    // zero.
    ambient.Figures = {{"RAmb", 100.25, "Ohm"}, {"Alpha", std::nullopt, "1/K"}};
    ambient.Verdict = "pass";
    PlanRow cv = ambient;
    cv.Step = "3.1";
    cv.Pass = 2;
    cv.Kind = "cv";
    cv.Figures = {};
    cv.Verdict = "fail";
    cv.Reason = "ThermalResistance 0.01 K/mW is below 1";
    report.Rows = {ambient, cv};
    report.Verdict = "failed";
    report.Reason = "some steps failed";
    const QString html = planReportHtml(report);
    for (const char* shown :
         {"lot 7", "H-&lt;7&gt;", "A. Weber", "2026-05-01 12:00:00 UTC", "2026-05-01 12:01:30 UTC",
          "RAmb 100.25 Ohm", "3.1 (pass 2)", "ThermalResistance 0.01 K/mW is below 1",
          "Plan failed", "some steps failed"})
        EXPECT_TRUE(html.contains(shown)) << shown;
    EXPECT_FALSE(html.contains("Alpha")) << "a figure the run could not give is left out";
    EXPECT_FALSE(html.contains("H-<7>")) << "texts are escaped";

    const QString path = Folder.filePath("report.pdf");
    ASSERT_EQ(writePlanReport(path, report), "");
    EXPECT_TRUE(bytesOf(path).startsWith("%PDF"));
    // The folder "missing" does not exist, so writing fails; the error comes back as text, where
    // an empty string means success.
    EXPECT_TRUE(writePlanReport(Folder.filePath("missing/report.pdf"), report)
                    .startsWith("Unable to write to "));
}

// A result file as the writer writes it: tab-ended names, then one line per sample.
void writeResultFile(const QString& path, const std::vector<std::string>& names,
                     const std::function<std::vector<double>(int)>& sample, int samples) {
    std::string text;
    for (const std::string& name : names)
        text += name + "\t";
    text += "\r\n";
    for (int i = 0; i < samples; ++i) {
        // std::to_string gives six decimals, so 2.5 is written as 2.500000.
        for (const double value : sample(i))
            text += std::to_string(value) + "\t";
        text += "\r\n";
    }
    QFile file(path);
    // ASSERT leaves only this helper, not the calling test, and needs the void return type.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.c_str());
}

// Counts the image entries by their plain text in the PDF, so it depends on Qt writing that
// dictionary uncompressed and spelled this way.
int imagesIn(const QByteArray& pdf) {
    return static_cast<int>(pdf.count("/Subtype /Image"));
}

TEST_F(PlanPageTest, TheReportShowsEachRunsPlotOrWhyThereIsNone) {
    writeResultFile(
        Folder.filePath("record_0001.dat"), {"ISet", "VSense", "PLoad", "RDc"},
        [](int i) {
            // Currents run from 2.5 to 30 in 12 steps. At the last one VSense is 3, PLoad 90 and
            // RDc 109, so the resistance rises in a straight line with the power.
            const double current = 2.5 * (i + 1);
            return std::vector<double>{current, current * 0.1, current * current * 0.1,
                                       100 + 0.01 * current * current};
        },
        12);
    writeResultFile(
        Folder.filePath("trans_0002.dat"), {"Time", "ISense", "VSense", "RDc"},
        [](int i) {
            const double time = 0.1 * i;
            // RDc starts at 100 and nears 110 with a time constant of 2: about 106.3 at time 2 and
            // 109.9 at the last sample, time 9.9.
            return std::vector<double>{time, 10, 1 + 0.01 * i, 110 - 10 * std::exp(-time / 2)};
        },
        100);
    PlanReport report;
    report.Plan = "lot 7";
    // The rows give bare file names; the report looks for them in this folder.
    report.Folder = Folder.path();
    report.Start = QDateTime(QDate(2026, 5, 1), QTime(12, 0), Qt::UTC);
    report.End = report.Start.addSecs(90);
    report.Verdict = "passed";
    PlanRow cv;
    cv.Step = "1";
    cv.Kind = "cv";
    cv.Outcome = "completed";
    cv.Files = {"record_0001.dat"};
    PlanRow transient = cv;
    transient.Step = "2";
    transient.Kind = "transient";
    // Two files but one run: the .json beside the .dat must not add a second plot.
    transient.Files = {"trans_0002.dat", "trans_0002.json"};
    PlanRow wait = cv;
    wait.Step = "3";
    wait.Kind = "wait";
    wait.Files = {};
    report.Rows = {cv, transient, wait};

    const QString path = Folder.filePath("report.pdf");
    ASSERT_EQ(writePlanReport(path, report), "");
    const QByteArray pdf = bytesOf(path);
    EXPECT_TRUE(pdf.startsWith("%PDF"));
    // Trimmed because a line end may follow the marker; finding it last shows the file was not cut
    // short.
    EXPECT_TRUE(pdf.trimmed().endsWith("%%EOF")) << "a whole PDF";
    EXPECT_EQ(imagesIn(pdf), 2) << "a plot for each run, none for the wait";

    PlanRow gone = cv;
    gone.Step = "4";
    gone.Files = {"record_0009.dat"};
    PlanRow unkept = cv;
    unkept.Step = "5";
    unkept.Files = {};
    report.Rows = {gone, unkept, transient};
    // Laid out without printing, so the texts and images can be asked for directly instead of
    // being dug out of a PDF.
    QTextDocument document;
    layOutPlanReport(report, document);
    const QString text = document.toPlainText();
    EXPECT_TRUE(text.contains("No plot: Unable to read " + Folder.filePath("record_0009.dat")))
        << text.toStdString();
    EXPECT_TRUE(text.contains("No plot: the run kept no result file."));
    // Plots are numbered by row from 0, so the transient in the third row has plot2.png even
    // though the two before it drew nothing.
    EXPECT_FALSE(document.resource(QTextDocument::ImageResource, QUrl("plot2.png")).isNull())
        << "the run after them keeps its plot";
    ASSERT_EQ(writePlanReport(path, report), "");
    EXPECT_EQ(imagesIn(bytesOf(path)), 1);

    // A long plan's report draws its first runs and names the others' files.
    report.Rows = {cv, transient};
    QTextDocument capped;
    // With a limit of 1 the cv run uses up the allowance, so the transient gets a sentence naming
    // its file and no plot1.png.
    layOutPlanReport(report, capped, 1);
    EXPECT_TRUE(capped.toPlainText().contains(
        "No plot: the report draws the first 1 runs; this one's is trans_0002.dat in the plan's "
        "folder."))
        << capped.toPlainText().toStdString();
    EXPECT_TRUE(capped.resource(QTextDocument::ImageResource, QUrl("plot1.png")).isNull());
}

// A faulty row, the column expected to carry the mark, and the full text expected from problem().
struct BadField {
    const char* Name;
    PlanTableRow Row;
    PlanColumn Marked;
    const char* Reason;
};

// Lets GoogleTest print a case by its name instead of as raw bytes.
std::ostream& operator<<(std::ostream& out, const BadField& bad) {
    return out << bad.Name;
}

class BadFields : public PlanPageTest, public ::testing::WithParamInterface<BadField> {};

TEST_P(BadFields, ShowTheirReasonAndTheCellAndRefuseToStart) {
    // The bad row goes below a valid one, so each reason speaks of step 2 while the table's own
    // index for it is 1.
    typeRows(*Page, {{"ambient", false, "", ""}, GetParam().Row});
    EXPECT_EQ(Page->problem().toStdString(), GetParam().Reason);
    // The first character is left out on both sides, as the label may begin with a capital where
    // the problem does not.
    EXPECT_EQ(Page->ProblemLabel->text().toStdString().substr(1),
              std::string(GetParam().Reason).substr(1));
    const int column = static_cast<int>(GetParam().Marked);
    // A Step cell holds a widget, so its tooltip is read from there; the other columns hold plain
    // items.
    const QString markedWhy = GetParam().Marked == PlanColumn::Step
                                  ? Page->Steps->cellWidget(1, column)->toolTip()
                                  : Page->Steps->item(1, column)->toolTip();
    EXPECT_FALSE(markedWhy.isEmpty()) << "the cell is marked";
    EXPECT_FALSE(Page->startPlan());
    EXPECT_EQ(Page->StatusLabel->text().toStdString(),
              std::string("Not started: ") + GetParam().Reason);

    // Put right, the reason goes.
    Page->RemoveButton->click();
    // Removing the bad row leaves the valid ambient step, so nothing of the old reason may remain.
    EXPECT_EQ(Page->problem(), "");
    EXPECT_TRUE(Page->ProblemLabel->text().isEmpty());
}

// Each row has one fault, so the reason cannot come from another. Units are compared, not
// converted: 0.02 A is refused although it equals 20 mA. InsideNothing fails because the row above
// is an ambient run, and RepeatOfNothing because the repeat is the last row. The texts are
// compared whole, so a change of wording or of a variable's limits must be made here too.
INSTANTIATE_TEST_SUITE_P(
    PlanPage, BadFields,
    ::testing::Values(
        BadField{"ValueOutsideTheVariablesLimits",
                 {"cv", false, "ISetMax=1500 mA", ""},
                 PlanColumn::Values,
                 "the plan, step 2, field \"value\": 1500.0 is outside 0.0 to 1199.0 mA of "
                 "ISetMax"},
        BadField{"ValueNoNumber",
                 {"cv", false, "ISetMax=lots", ""},
                 PlanColumn::Values,
                 "the plan, step 2, values: the value \"lots\" is not a number"},
        BadField{"WrongUnit",
                 {"set", false, "ISetMax=0.02 A", ""},
                 PlanColumn::Values,
                 "the plan, step 2, field \"unit\": is \"A\", but ISetMax is in \"mA\""},
        BadField{"LimitWithoutRange",
                 {"ambient", false, "", "RAmb 90"},
                 PlanColumn::Limits,
                 "the plan, step 2, limits: \"RAmb 90\" is not \"key min..max\""},
        BadField{"FigureOfAnotherRun",
                 {"ambient", false, "", "ThermalResistance ..1"},
                 PlanColumn::Limits,
                 "the plan, step 2, field \"figure\": \"ThermalResistance\" is no figure of the "
                 "ambient run (RAmb, Alpha)"},
        BadField{"InsideNothing",
                 {"wait", true, "5", ""},
                 PlanColumn::Inside,
                 "the plan, step 2, inside: there is no repeat or sweep above"},
        BadField{"WaitInMinutes",
                 {"wait", false, "30 min", ""},
                 PlanColumn::Values,
                 "the plan, step 2, values: a wait is in seconds, not \"min\""},
        BadField{"UntilWithoutTolerance",
                 {"wait", false, "TempAmb=25 hold 10 timeout 600", ""},
                 PlanColumn::Values,
                 "the plan, step 2, values: write the target as value+-tolerance (\"25+-2\")"},
        BadField{"TimeoutShorterThanHold",
                 {"wait", false, "TempAmb=25+-2 hold 10 timeout 5", ""},
                 PlanColumn::Values,
                 "the plan, step 2, field \"timeout_seconds\": is shorter than "
                 "\"hold_seconds\""},
        BadField{"RepeatFraction",
                 {"repeat", false, "2.5", ""},
                 PlanColumn::Values,
                 "the plan, step 2, values: a repeat takes a whole number of times"},
        BadField{"RepeatOfNothing",
                 {"repeat", false, "2", ""},
                 PlanColumn::Values,
                 "the plan, step 2, field \"steps\": holds no step"}));

}  // namespace
