// Tests of the main window: layout, Config page, grid write-back, data set files and processes.
#include <unistd.h>

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolTip>
#include <filesystem>
#include <memory>
#include <ostream>
#include <vector>

#include "UiFixture.h"
#include "model/VariableColumns.h"
#include "platform/ExecutablePath.h"
#include "process/DataFile.h"
#include "process/ProcessNotice.h"
#include "process/ProcessStateNames.h"
#include "process/ProcessStates.h"
#include "process/RunEvents.h"
#include "rtf/AboutText.h"
#include "store/SettingsFile.h"
#include "tests/control/AnsweringLink.h"
#include "tests/control/StartCases.h"
#include "tests/link/PtyDevice.h"
#include "tests/platform/TempFolder.h"
#include "tests/support/RunWatch.h"
#include "ui/AboutPage.h"
#include "ui/ConfigPage.h"
#include "ui/DataSetPage.h"
#include "ui/ElidedLabel.h"
#include "ui/LinkStatusBar.h"
#include "ui/PlotPage.h"
#include "ui/PortPicker.h"
#include "ui/ProcessPage.h"
#include "ui/UnitQuorinMetMain.h"
#include "ui/UnitQuorinMetVarFrame.h"

namespace {

// Drives the real main window with simulated clicks, keys and clock times, and checks the widgets
// against the state they share with the controller: Settings, Controller, QuorinMetDevice,
// Variables and Errors. The fixture builds a window on the test session and stops its timer, so a
// cycle runs when a test asks for one through tickWithoutLink or Timer1Timer. State that the
// window reads while it is built must be set first, which is why some tests build a second window.
// News about the link, the broker and runs reaches the labels through publishNews, mostly without
// a cycle. The parameterised suites repeat one scenario for several buttons or states.
const QColor kPortMissingColour(255, 128, 128);

// Base of most tests here: it gives each one a freshly built window that has not been shown. Tests
// that depend on exposure, visibility or the window manager's size call show() themselves.
class MainWindowTest : public UiFixture {
protected:
    // The base fixture goes first because the window is built on the session and reads the
    // settings in its constructor.
    void SetUp() override {
        UiFixture::SetUp();
        Form = std::make_unique<TForm1>(testSession());
        // A running timer would add cycles whenever a test lets Qt process events. Those would
        // count hold-offs down and redraw cells between a test's action and its check. A test that
        // builds another window has to stop that window's timer too.
        Form->Timer1->stop();
    }

    // The window is destroyed before the base fixture takes its own state down, since it was built
    // on the session. Left to the unique_ptr's destructor, it would outlive UiFixture::TearDown.
    void TearDown() override {
        Form.reset();
        UiFixture::TearDown();
    }

    // One controller cycle with the link held off, so no port is opened and no restart runs.
    void tickWithoutLink() {
        // Equal port numbers leave the cycle no change of port to act on, and the hold-off keeps
        // the restart away. Both are set anew on each call, so a test may tick several times, or
        // change Settings.ComPortNo in between, and still get a cycle without a link.
        Controller.LastPortNo = Settings.ComPortNo;
        Controller.LinkHoldOff = 1000;
        Tick();
    }

    // The session's look at the link at nowMs of the test's clock, its news delivered without a
    // cycle (which would send messages and so change the link's state).
    static void lookAtLink(uint32_t nowMs) {
        // The time is absolute and replaces whatever the clock showed, so a test that looks
        // several times must pass rising values, as 300, 600 and 900 in the link test.
        Now = nowMs;
        testSession().publishNews();
    }

    // Row and column count from 0 and leave out the header, so row 2 is ISet. A cell without an
    // item reads as an empty text, which makes a comparison fail instead of crashing the test.
    QString cell(int row, int column) const {
        const QTableWidgetItem* item = Form->DataSet->StringGrid1->item(row, column);
        return item != nullptr ? item->text() : QString();
    }

    // Assigning a new window builds it before the old one is destroyed, so for a moment two
    // windows share the session. A test that wants the old one gone first calls reset()
    // beforehand.
    std::unique_ptr<TForm1> Form;
};

TEST_F(MainWindowTest, LayoutFollowsTheDesign) {
    EXPECT_EQ(Form->windowTitle(), "QuorinMet");
    EXPECT_EQ(Form->Panel1->geometry(), QRect(0, 0, 305, 649));
    EXPECT_EQ(Form->ComboBox3->parentWidget(), Form->Panel1);
    EXPECT_EQ(Form->ComboBox3->width(), 273);
    // The font sizes are checked in pixels, not points, so they do not depend on the screen's
    // resolution, just like the fixed geometry around them.
    EXPECT_EQ(Form->ComboBox3->font().pixelSize(), 19);
    ASSERT_EQ(Form->ComboBox3->count(), 7);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(Form->ComboBox3->itemText(i), GroupNames[i]);
    // The panels stand under each other without gaps, because the step equals the panel height: 64
    // for k = 0, 120 for k = 1, 176 for k = 2. Object names count from 1 while the arrays count
    // from 0. PanelTable must hold the same panels in the same order, as later tests reach them
    // through it.
    for (int k = 0; k < kPanelCount; ++k) {
        const TQuorinMetVarFrame* panel = Form->QuorinMetVarFrame[k];
        EXPECT_EQ(panel->objectName(), QString("QuorinMetVarFrame%1").arg(k + 1));
        EXPECT_EQ(panel->parentWidget(), Form->Panel1);
        EXPECT_EQ(panel->y(), 64 + 56 * k);
        EXPECT_EQ(panel->size(), QSize(289, 56));
        EXPECT_EQ(Form->PanelTable[k], panel);
    }
    EXPECT_EQ(Form->PageControl1->geometry(), QRect(312, 0, 513, 649));
    const char* const pages[] = {"Config", "DataSet", "Process", "About"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Form->PageControl1->tabText(i), pages[i]);
    EXPECT_EQ(Form->PageControl1->currentIndex(), 0);
    EXPECT_EQ(Form->font().family(), "Arial");
    EXPECT_EQ(Form->font().pixelSize(), 13);
    EXPECT_EQ(Form->Timer1->interval(), 20);
    EXPECT_EQ(Form->Timer1->timerType(), Qt::PreciseTimer);
    EXPECT_EQ(Form->Process->ProgressBar1->minimum(), 0);
    EXPECT_EQ(Form->Process->ProgressBar1->maximum(), 100);
}

TEST_F(MainWindowTest, ElementsCarryTheirNamesCaptionsAndAccessibleNames) {
    struct Button {
        const char* Name;
        const char* Caption;
    };
    const Button buttons[] = {
        {"Button1", "Apply"},
        {"Button5", "Cancel"},
        {"Button4", "New"},
        {"Button6", "Load"},
        {"Button7", "Save"},
        {"Button8", "Save As..."},
        {"Button9", "Default"},
        {"Button2", "Start"},
        {"Button3", "Stop"},
        {"Button10", "Ambient Resistance"},
        {"Button11", "Current-Voltage Char"},
        {"Button12", "Transient Response"},
    };
    for (const Button& b : buttons) {
        // The search by object name finds a button on whichever page it sits, so moving a button
        // keeps this test valid while renaming it does not. A missing button gives null, hence the
        // ASSERT before its text is read.
        const auto* button = Form->findChild<QPushButton*>(b.Name);
        ASSERT_NE(button, nullptr) << b.Name;
        EXPECT_EQ(button->text(), b.Caption);
    }
    struct Named {
        QWidget* Widget;
        const char* Name;
        const char* Caption;
    };
    const Named named[] = {
        {Form->Config->Edit1, "Edit1", "ComPortNo"},
        {Form->Config->Edit2, "Edit2", "DataSetFile"},
        {Form->Config->Edit3, "Edit3", "RecordFile"},
        {Form->Config->Edit4, "Edit4", "TransientFile"},
        {Form->Config->Edit5, "Edit5", "RecordIdx"},
        {Form->Config->Edit6, "Edit6", "RecordDateTime"},
        {Form->Process->ComboBox1, "ComboBox1", "Low Level Process"},
        {Form->Process->ComboBox2, "ComboBox2", "High Level Process"},
        {Form->Process->ProgressBar1, "ProgressBar1", "Progress"},
    };
    // Edits, combo boxes and the progress bar have no caption of their own, so the accessible name
    // is what tells a screen reader which field it is on.
    for (const Named& n : named) {
        EXPECT_EQ(n.Widget->objectName(), n.Name);
        EXPECT_EQ(n.Widget->accessibleName(), n.Caption) << n.Name;
    }
    EXPECT_EQ(Form->Config->CheckBox1->text(), "AddRecordIdx");
    EXPECT_EQ(Form->Config->CheckBox2->text(), "AddRecordDateTime");
    EXPECT_EQ(Form->Config->CheckBox3->text(), "LoadDataSet");
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(Form->Process->ComboBox1->itemText(i), LowStateNames[i]);
        EXPECT_EQ(Form->Process->ComboBox2->itemText(i), HighStateNames[i]);
    }
}

TEST_F(MainWindowTest, GridShowsTheHeaderAndOneRowPerVariable) {
    QTableWidget& grid = *Form->DataSet->StringGrid1;
    ASSERT_EQ(grid.columnCount(), 26);
    for (int j = 0; j < 26; ++j)
        EXPECT_EQ(grid.horizontalHeaderItem(j)->text(), ColumnNames[j]);
    ASSERT_EQ(grid.rowCount(), 34);
    EXPECT_EQ(cell(0, 0), "HVConEna");
    EXPECT_EQ(cell(33, 0), "LoopQueryTime");
    EXPECT_EQ(cell(2, 1).toStdString(), Variables.ISet.ColumnText(1));
    EXPECT_EQ(cell(26, 2), QString::fromUtf8("\u00B0C"));
    EXPECT_EQ(grid.horizontalHeader()->sectionSize(0), 80);
    EXPECT_EQ(grid.rowHeight(0), 20);
    EXPECT_EQ(grid.size(), QSize(505, 545));
}

TEST_F(MainWindowTest, StartupBindsTheCheckBoxesFromTheSettings) {
    // The check boxes and the group are taken over while the window is built, so the settings have
    // to change between the two windows. The values differ from each other (0, 1, 1 and group 3),
    // so that a box bound to the wrong setting among the first two is noticed.
    Form.reset();
    Settings.AddRecordIdx = 0;
    Settings.AddRecordDateTime = 1;
    Settings.LoadDataSet = 1;
    Settings.ActPage = 3;
    Form = std::make_unique<TForm1>(testSession());
    Form->Timer1->stop();
    EXPECT_FALSE(Form->Config->CheckBox1->isChecked());
    EXPECT_TRUE(Form->Config->CheckBox2->isChecked());
    EXPECT_TRUE(Form->Config->CheckBox3->isChecked());
    EXPECT_EQ(Form->ComboBox3->currentIndex(), 3);
}

// The port opens and the first query leaves while the window is being built, not a timer period
// after it is shown; the window then shows what the start-up set (the tests above).
class WindowStartTest : public UiFixture {};

// Built on UiFixture instead of MainWindowTest, because the port number must be set before the
// window exists. The pseudo terminal plays the instrument, and the link gives it a port number.
// The window is declared last and so is destroyed first, while the device it has open still
// exists.
TEST_F(WindowStartTest, TheInstrumentIsAskedBeforeTheWindowsTimerRuns) {
    const linktest::PtyDevice instrument;
    const linktest::PortLink link(instrument.SlavePath);
    Settings.ComPortNo = link.PortNo;

    TForm1 form(testSession());
    form.Timer1->stop();

    // No event loop has run and the timer is stopped, so these characters can come only from the
    // constructor. They are the start of HVConEna, the variable in the grid's first row.
    EXPECT_EQ(instrument.receive(5), "HVCon");
    EXPECT_EQ(form.DataSet->StringGrid1->rowCount(), 34);
}

TEST_F(MainWindowTest, AboutPageShowsTheRtfFileOfTheCurrentFolder) {
    EXPECT_TRUE(Form->About->RichEdit1->toPlainText().isEmpty());
    QTemporaryDir folder;
    QFile about(folder.filePath("quorin_web.rtf"));
    ASSERT_TRUE(about.open(QIODevice::WriteOnly));
    // The bold group and the text after it must come out as one run of plain words. The check
    // below for "QuorinMet heater bench" therefore fails if the control words are shown or the
    // group is dropped.
    about.write("{\\rtf1\\ansi {\\b QuorinMet} heater bench\\par}");
    about.close();
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder.path()));

    Form = std::make_unique<TForm1>(testSession());
    // The current folder belongs to the whole process. It is put back as soon as the constructor
    // has read the file, before any check, so later tests do not run in a temporary folder that is
    // about to be removed.
    QDir::setCurrent(previous);
    Form->Timer1->stop();

    EXPECT_TRUE(Form->About->RichEdit1->toPlainText().contains("QuorinMet heater bench"));
}

TEST_F(MainWindowTest, AboutPageSaysWhenTheTextIsTooLarge) {
    QTemporaryDir folder;
    QFile about(folder.filePath("quorin_web.rtf"));
    ASSERT_TRUE(about.open(QIODevice::WriteOnly));
    // One byte above the limit is the smallest size that must be refused. Resizing gets there
    // without writing any contents, and the cast makes the addition in 64 bits.
    ASSERT_TRUE(about.resize(static_cast<qint64>(kMaxAboutFileSize) + 1));
    about.close();
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder.path()));
    Form = std::make_unique<TForm1>(testSession());
    QDir::setCurrent(previous);
    Form->Timer1->stop();
    EXPECT_TRUE(Form->About->RichEdit1->toPlainText().contains("too large")) << "not an empty page";
}

TEST_F(MainWindowTest, TickChoosesThePanelsOfTheSelectedGroup) {
    // Two steps down lead from group 0 to group 2. Going through the keyboard also checks that the
    // combo box passes the choice on to Settings.ActPage, from which the cycle then picks the
    // panels.
    QTest::keyClick(Form->ComboBox3, Qt::Key_Down);
    QTest::keyClick(Form->ComboBox3, Qt::Key_Down);
    ASSERT_EQ(Settings.ActPage, 2);  // "Modulation"

    tickWithoutLink();

    int shown = 0;
    // TabMask holds one bit per group, and group 2 is bit 1 << 2 = 4. Counting the variables here
    // gives the expected number of panels without relying on the controller's own count.
    for (int32_t i = 0; i < QuorinMetDevice.Count; ++i)
        if ((QuorinMetDevice.Items[i]->TabMask & 4) != 0)
            ++shown;
    // The last check below reads PanelTable[shown], the first unused panel. That entry exists only
    // while the group leaves at least one panel free.
    ASSERT_LT(shown, kPanelCount);
    EXPECT_EQ(Controller.PanelsInUse, shown);
    EXPECT_EQ(Form->PanelTable[0]->Variable, &Variables.ISet);
    EXPECT_EQ(Form->PanelTable[0]->Label1->text(), "ISet");
    // isHidden is asked instead of isVisible because the window is not shown in this test:
    // isVisible would be false for each panel, while isHidden tells whether the panel itself was
    // hidden.
    EXPECT_FALSE(Form->PanelTable[shown - 1]->isHidden());
    EXPECT_TRUE(Form->PanelTable[shown]->isHidden());
}

class StartTest : public MainWindowTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(StartTest, StartSetsTheCodesOfTheSelectedItems) {
    const StartCase& c = GetParam();
    // Both codes start at a marker value, so a Start that leaves one of them alone shows up as 99
    // in the failure message.
    QuorinMetDevice.LowState = 99;
    QuorinMetDevice.HighState = 99;
    Form->Process->ComboBox1->setCurrentIndex(c.LowItem);
    Form->Process->ComboBox2->setCurrentIndex(c.HighItem);
    QTest::mouseClick(Form->Process->Button2, Qt::LeftButton);
    EXPECT_EQ(QuorinMetDevice.LowState, c.LowState);
    EXPECT_EQ(QuorinMetDevice.HighState, c.HighState);
}

INSTANTIATE_TEST_SUITE_P(Items, StartTest, ::testing::ValuesIn(kStartCases));

TEST_F(MainWindowTest, StopStopsTheLowLevelAndIdlesTheHighLevelProcess) {
    // A process in the middle of a wait: Stop must also clear the 700 left in LowDelay. The two
    // levels end differently, the low one in state 16 and the high one in 0. State 16 does not
    // count as idle for the process buttons, as the case {16, 0} of ProcessButtonTest shows.
    QuorinMetDevice.LowState = 48;
    QuorinMetDevice.LowDelay = 700;
    QuorinMetDevice.HighState = 97;
    QTest::mouseClick(Form->Process->Button3, Qt::LeftButton);
    EXPECT_EQ(QuorinMetDevice.LowState, 16);
    EXPECT_EQ(QuorinMetDevice.LowDelay, 0);
    EXPECT_EQ(QuorinMetDevice.HighState, 0);
}

struct ProcessButtonCase {
    int32_t ShownLow;
    int32_t ShownHigh;
    int Button;  // 10, 11 or 12
    int32_t HighState;
};

// GoogleTest prints a failing parameter through this operator; without it the report would show
// the raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const ProcessButtonCase& c) {
    return out << "Button" << c.Button << " with shown states " << c.ShownLow << ", "
               << c.ShownHigh;
}

class ProcessButtonTest : public MainWindowTest,
                          public ::testing::WithParamInterface<ProcessButtonCase> {};

TEST_P(ProcessButtonTest, ActsOnlyWhileBothShownStatesAreIdle) {
    const ProcessButtonCase& c = GetParam();
    Controller.ShownLowState = c.ShownLow;
    Controller.ShownHighState = c.ShownHigh;
    // The value 5 tells the outcomes apart: an accepted click replaces it with the code of the
    // process, a refused one leaves it. It also shows that the button looks at the shown states
    // set above and not at the device's own state, which is not idle here.
    QuorinMetDevice.HighState = 5;
    // The buttons also refuse to start while the instrument is silent, so an answering link is
    // needed for the shown states alone to decide.
    const AnsweringLink link;
    QPushButton* buttons[] = {Form->Process->Button10, Form->Process->Button11,
                              Form->Process->Button12};
    QTest::mouseClick(buttons[c.Button - 10], Qt::LeftButton);
    EXPECT_EQ(QuorinMetDevice.HighState, c.HighState);
}

// Three cases start a process from idle, one for each button. The other three are refused for a
// busy low level, a busy high level and both at once, and so expect the 5 set in the test.
INSTANTIATE_TEST_SUITE_P(
    States, ProcessButtonTest,
    ::testing::Values(ProcessButtonCase{0, 0, 10, 80}, ProcessButtonCase{0, 0, 11, 96},
                      ProcessButtonCase{0, 0, 12, 112}, ProcessButtonCase{16, 0, 10, 5},
                      ProcessButtonCase{0, 17, 11, 5}, ProcessButtonCase{64, 96, 12, 5}));

TEST_F(MainWindowTest, ARunsEndIsToldAndItsJournalRecoveredIntoAResultFile) {
    TempFolder results;
    TempFolder dataHome;
    // The test changes the current folder and an environment variable, both of which belong to the
    // process. The old folder is remembered here so that the end of the test can return to it.
    const std::string previousFolder = std::filesystem::current_path().string();
    ASSERT_EQ(chdir(results.Path.c_str()), 0);
    // The per-user data folder is pointed at an empty one, so journals left behind by other
    // programs or earlier runs are not listed. The button must therefore be hidden until this
    // test's own run has ended.
    setenv("XDG_DATA_HOME", dataHome.Path.c_str(), 1);
    Form->Process->showLeftJournals();
    // The Process page is not the current one, so isVisible would be false in any case.
    // isVisibleTo asks whether the button would be seen if its page were.
    EXPECT_FALSE(Form->Process->RecoverButton->isVisibleTo(Form->Process));

    announceStoppedRunOfTwoSamples();
    // The stopped run is announced first, then the clock moves on by a second and the news is
    // delivered. No cycle is needed for the page to change.
    Now += 1000;
    testSession().publishNews();
    const QString told = Form->Process->ProcessMessage->text();
    EXPECT_TRUE(told.startsWith("Current-Voltage Char stopped by the operator. 2 samples kept in " +
                                QString::fromStdString(results.Path)))
        << told.toStdString();
    // A stopped run has its samples in the journal and no result file yet, so the status bar must
    // not claim one was written.
    EXPECT_FALSE(Form->StatusBar->RunFileLabel->text().contains("wrote"));
    EXPECT_TRUE(Form->Process->RecoverButton->isVisibleTo(Form->Process));
    EXPECT_TRUE(Form->Process->JournalsLabel->text().contains("record_journal_"));

    QTest::mouseClick(Form->Process->RecoverButton, Qt::LeftButton);
    EXPECT_TRUE(Form->Process->ProcessMessage->text().contains(
        "2 samples recovered into " + QString::fromStdString(results.Path)))
        << Form->Process->ProcessMessage->text().toStdString();
    EXPECT_FALSE(Form->Process->RecoverButton->isVisibleTo(Form->Process));
    // The recovered file is compared byte for byte with a header and two rows made by the same
    // text functions, so a missing, doubled or reordered sample fails the test.
    EXPECT_EQ(readBytes(results.file(Settings.RecordFile)), DataHeaderText(QuorinMetDevice, 0) +
                                                                DataRowText(QuorinMetDevice, 0, 0) +
                                                                DataRowText(QuorinMetDevice, 1, 0));
    unsetenv("XDG_DATA_HOME");
    // The process leaves the temporary folder before the TempFolder objects go out of scope.
    ASSERT_EQ(chdir(previousFolder.c_str()), 0);
}

TEST_F(MainWindowTest, ProcessButtonSaysWhyItStartsNothingWhileTheInstrumentIsSilent) {
    // The argument false makes the link one that does not answer. The shown states are idle here,
    // so silence is the reason for the refusal, and the operator has to be told so on the page.
    const AnsweringLink link(false);
    QTest::mouseClick(Form->Process->Button11, Qt::LeftButton);
    EXPECT_EQ(QuorinMetDevice.HighState, kHighIdle);
    EXPECT_TRUE(Form->Process->ProcessMessage->text().contains("does not answer"))
        << Form->Process->ProcessMessage->text().toStdString();
}

TEST_F(MainWindowTest, ProcessButtonRightAfterStartReplacesTheStartedState) {
    const AnsweringLink link;
    Form->Process->ComboBox2->setCurrentIndex(2);
    QTest::mouseClick(Form->Process->Button2, Qt::LeftButton);
    ASSERT_EQ(QuorinMetDevice.HighState, 80);
    // No cycle runs between the two clicks, so the shown states that the button checks are still
    // idle although HighState is already 80. The second click is therefore accepted and its 96
    // takes the place of the 80.
    QTest::mouseClick(Form->Process->Button11, Qt::LeftButton);
    EXPECT_EQ(QuorinMetDevice.HighState, 96);
}

TEST_F(MainWindowTest, EnterInTheValueColumnStoresTheTypedValueWithoutRedraw) {
    Form->show();
    QTableWidget& grid = *Form->DataSet->StringGrid1;
    constexpr int kISetRow = 2;
    grid.setCurrentCell(kISetRow, kColValue);
    ASSERT_EQ(Form->DataSet->SelectedCol, kColValue);
    // SelectedRow counts the header as row 0, so grid row 2 is stored as 3. The value 0 is left to
    // mean that nothing has been selected, which the test of Enter before any selection relies on.
    ASSERT_EQ(Form->DataSet->SelectedRow, kISetRow + 1);
    grid.editItem(grid.item(kISetRow, kColValue));
    // Qt creates the editor of a cell as a child of the grid's viewport, not of the grid's item,
    // so it is looked up there after editItem has opened it.
    auto* editor = grid.viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    const int32_t sent = Variables.ISet.SyncCount;

    editor->selectAll();
    QTest::keyClicks(editor, "12.50");
    EXPECT_EQ(Controller.GridHoldOff, 5000);
    QTest::keyClick(editor, Qt::Key_Return);

    EXPECT_EQ(Controller.GridHoldOff, 0);
    EXPECT_FLOAT_EQ(Variables.ISet.Value, 12.5f);
    // Equal counts mark the row as already drawn, so the next cycle leaves the cell as the
    // operator typed it. SyncCount is left behind on purpose of the check below: the instrument
    // still has to receive the new value.
    EXPECT_EQ(Variables.ISet.GridCount, Variables.ISet.ChangeCount);
    EXPECT_EQ(Variables.ISet.SyncCount, sent) << "the change stays pending for the instrument";
    // This cycle would redraw the cell if the counts differed. The typed "12.50" and the formatted
    // "12.5" are the same number, so the trailing zero is what reveals a redraw.
    tickWithoutLink();
    // A redraw would have written the formatted "12.5".
    EXPECT_EQ(cell(kISetRow, kColValue), "12.50");
}

TEST_F(MainWindowTest, EnterInAnotherColumnStoresThatColumnOnly) {
    QTableWidget& grid = *Form->DataSet->StringGrid1;
    constexpr int kRow = 3;  // IAcSet
    constexpr int kUnit = 2;
    grid.setCurrentCell(kRow, kUnit);
    grid.item(kRow, kUnit)->setText("uA");
    // Changing a cell's text stores nothing by itself. Enter takes the current cell, row 3, so the
    // text put into row 4 must not reach GenFreq, which keeps "Hz".
    grid.item(kRow + 1, kUnit)->setText("kHz");
    QTest::keyClick(&grid, Qt::Key_Return);
    EXPECT_EQ(Variables.IAcSet.Unit, "uA");
    EXPECT_EQ(Variables.GenFreq.Unit, "Hz");
}

TEST_F(MainWindowTest, EnterBeforeAnySelectionStoresColumnZeroOfEveryVariable) {
    ASSERT_EQ(Form->DataSet->SelectedRow, 0);
    ASSERT_EQ(Form->DataSet->SelectedCol, 0);
    // With row and column both 0, Enter stores column 0 of the whole table. Each row gets its own
    // text, V0, V1 and so on, so a store into the wrong row would be seen.
    for (int row = 0; row < QuorinMetDevice.Count; ++row)
        Form->DataSet->StringGrid1->item(row, 0)->setText(QString("V%1").arg(row));
    Form->DataSet->StringGrid1->item(0, 1)->setText("0");  // other columns are not stored

    QTest::keyClick(Form->DataSet->StringGrid1, Qt::Key_Return);

    for (int32_t i = 0; i < QuorinMetDevice.Count; ++i)
        EXPECT_EQ(QuorinMetDevice.Items[i]->VarName, "V" + std::to_string(i));
    // Row 0 had "0" typed into column 1. The value is still 1, which shows that Enter stored the
    // names and left the values alone.
    EXPECT_FLOAT_EQ(Variables.HVConEna.Value, 1.0f);
}

TEST_F(MainWindowTest, RowsChangedWhileTheGridIsHiddenAreDrawnWhenItIsShown) {
    Form->show();
    constexpr int kISetRow = 2;
    constexpr int kIAcSetRow = 3;
    const QString before = cell(kISetRow, kColValue);

    // Two rows and two different columns are changed, so the page has to remember more than the
    // last change it took while hidden.
    Variables.ISet.SetValue(17.25f);
    Variables.IAcSet.SetColumnText(2, "uA");
    tickWithoutLink();
    EXPECT_EQ(Variables.ISet.GridCount, Variables.ISet.ChangeCount) << "the change is taken";
    EXPECT_EQ(cell(kISetRow, kColValue), before) << "not drawn while the Config page shows";

    // No cycle runs after the switch, so it is the page's becoming visible that draws the waiting
    // rows. The counts are equal by now and would not lead a later cycle to draw them.
    Form->PageControl1->setCurrentWidget(Form->DataSet);
    EXPECT_EQ(cell(kISetRow, kColValue).toStdString(), Variables.ISet.ColumnText(kColValue));
    EXPECT_NE(cell(kISetRow, kColValue), before);
    EXPECT_EQ(cell(kIAcSetRow, 2), "uA");

    // Shown, a change is drawn by the tick that takes it.
    Variables.ISet.SetValue(3.5f);
    tickWithoutLink();
    EXPECT_EQ(cell(kISetRow, kColValue).toStdString(), Variables.ISet.ColumnText(kColValue));
}

TEST_F(MainWindowTest, ChangesTakenDuringTheGridHoldOffStayUndrawnAfterAPageSwitch) {
    Form->show();
    Form->PageControl1->setCurrentWidget(Form->DataSet);
    constexpr int kISetRow = 2;
    const QString before = cell(kISetRow, kColValue);
    // A key in the grid starts the hold-off, which protects what the operator is typing from being
    // overwritten.
    QTest::keyClick(Form->DataSet->StringGrid1, Qt::Key_Down);
    ASSERT_GT(Controller.GridHoldOff, 0);

    Variables.ISet.SetValue(17.25f);
    // This cycle takes the change but drops its drawing because of the hold-off, although the page
    // is visible. Unlike a change taken while the page is hidden, it is not kept for later, so
    // leaving the page and coming back must not draw it.
    tickWithoutLink();
    Form->PageControl1->setCurrentWidget(Form->Config);
    Form->PageControl1->setCurrentWidget(Form->DataSet);
    EXPECT_EQ(cell(kISetRow, kColValue), before) << "the hold-off drops the redraw, as when shown";
}

TEST_F(MainWindowTest, AnyOtherGridKeyHoldsTheRedraw) {
    for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Shift, Qt::Key_A}) {
        // Cleared before each key, so that every one of them has to set the hold-off itself. Even
        // a lone Shift counts.
        Controller.GridHoldOff = 0;
        QTest::keyClick(Form->DataSet->StringGrid1, key);
        EXPECT_EQ(Controller.GridHoldOff, 5000) << key;
    }
}

TEST_F(MainWindowTest, ShowSettingsFillsTheConfigPage) {
    Settings.ComPortNo = 4;
    Settings.DataSetFile = "/data/sets/a.dsf";
    Settings.RecordFile = "rec.dat";
    Settings.TransientFile = "tr.dat";
    Settings.RecordIdx = -12;
    Settings.RecordDateTime = "3912345678";
    // A port number above 0 means that a port is open, so the box for the number must not be
    // coloured.
    Controller.OpenPortNo = 4;
    // The bar shows whole percents and cuts the fraction off: 42.9 gives 42, not 43.
    Variables.Progress.SetValue(42.9f);

    Form->ShowSettings();

    EXPECT_EQ(Form->Config->Edit1->text(), "4");
    EXPECT_NE(Form->Config->Edit1->palette().color(QPalette::Base), kPortMissingColour);
    EXPECT_EQ(Form->Config->Edit2->text(), "/data/sets/a.dsf");
    EXPECT_EQ(Form->Config->Edit3->text(), "rec.dat");
    EXPECT_EQ(Form->Config->Edit4->text(), "tr.dat");
    EXPECT_EQ(Form->Config->Edit5->text(), "-12");
    EXPECT_EQ(Form->Config->Edit6->text(), "3912345678");
    EXPECT_EQ(Form->Process->ProgressBar1->value(), 42);
}

TEST_F(MainWindowTest, PortNumberBoxIsLightRedWhileNoPortIsOpen) {
    // Both -1 and 0 stand for no open port; 2 is an open one and gives the box its normal colour.
    for (const int32_t openPort : {-1, 0, 2}) {
        Controller.OpenPortNo = openPort;
        Form->ShowSettings();
        EXPECT_EQ(Form->Config->Edit1->palette().color(QPalette::Base) == kPortMissingColour,
                  openPort <= 0)
            << openPort;
    }
}

TEST_F(MainWindowTest, ProgressBarKeepsTheValueWithinItsRange) {
    struct Case {
        float Value;
        int Position;
    };
    // The value is limited to 0..100 and its fraction is cut: -5 gives 0, 250 gives 100, 99.99
    // gives 99 and 0.5 gives 0. The bar thus reaches 100 only when the value does.
    for (const Case& c : {Case{-5, 0}, Case{99.99f, 99}, Case{250, 100}, Case{0.5f, 0}}) {
        Variables.Progress.Value = c.Value;
        Form->ShowSettings();
        EXPECT_EQ(Form->Process->ProgressBar1->value(), c.Position) << c.Value;
    }
}

// A lost or renamed result file is told on the Process page, without a box that would hold the
// cycle, and stays there until the next notice.
TEST_F(MainWindowTest, ProcessNoticeIsShownOnTheProcessPage) {
    const auto* message = Form->Process->findChild<QLabel*>("ProcessMessage");
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->accessibleName(), "Process message");
    EXPECT_TRUE(message->text().isEmpty());
    const QRect buttons = Form->Process->Button12->geometry();
    EXPECT_GT(message->geometry().top(), buttons.bottom()) << "below the process buttons";
    // The caption of the progress bar stands directly above it, so the message has to end more
    // than 20 pixels before the bar.
    EXPECT_LT(message->geometry().bottom(), Form->Process->ProgressBar1->geometry().top() - 20)
        << "above the progress caption";

    Controller.LastPortNo = Settings.ComPortNo;
    Controller.LinkHoldOff = 1000;
    ProcessNotice.post("Unable to write to /data/record_0001.dat: No space left on device");
    Form->Timer1Timer();
    EXPECT_EQ(message->text(), "Unable to write to /data/record_0001.dat: No space left on device");
    // A second cycle without a new notice must leave the text standing. An empty Errors list shows
    // that the notice did not also open an error box.
    Form->Timer1Timer();
    EXPECT_EQ(message->text(), "Unable to write to /data/record_0001.dat: No space left on device");
    EXPECT_TRUE(Errors.empty());
}

TEST_F(MainWindowTest, PortDeviceIsLookedUpAgainOnceASecond) {
    const std::string ports = platform::executableDir() + "ports";
    QDir().mkpath(QString::fromStdString(ports));
    const QString link = QString::fromStdString(ports + "/COM96");
    // A link left by an interrupted run would make QFile::link fail, because it does not replace
    // an existing file.
    QFile::remove(link);
    ASSERT_TRUE(QFile::link("/dev/null", link));
    Settings.ComPortNo = 96;
    Form->ShowSettings();
    ASSERT_EQ(Form->Config->PortDeviceLabel->text(), QString::fromUtf8("\u2192 /dev/null"));

    // The instrument comes back under another device; the label follows within a second.
    QFile::remove(link);
    ASSERT_TRUE(QFile::link("/dev/zero", link));
    // The target is looked up again once 1000 ms have passed: at 999 the label still shows the old
    // device, and the one millisecond added below brings the new one.
    Now += 999;
    Form->ShowSettings();
    EXPECT_EQ(Form->Config->PortDeviceLabel->text(), QString::fromUtf8("\u2192 /dev/null"));
    Now += 1;
    Form->ShowSettings();
    QFile::remove(link);
    EXPECT_EQ(Form->Config->PortDeviceLabel->text(), QString::fromUtf8("\u2192 /dev/zero"));
}

TEST_F(MainWindowTest, PortDeviceIsShownBesideThePortNumber) {
    const std::string ports = platform::executableDir() + "ports";
    QDir().mkpath(QString::fromStdString(ports));
    const QString link = QString::fromStdString(ports + "/COM97");
    QFile::remove(link);
    ASSERT_TRUE(QFile::link("/dev/null", link));
    Settings.ComPortNo = 97;

    Form->ShowSettings();
    const QString shown = Form->Config->PortDeviceLabel->text();
    QFile::remove(link);

    EXPECT_EQ(shown, QString::fromUtf8("\u2192 /dev/null"));
    // The clock has not moved since the last look, yet the label must empty at once: a changed
    // port number does not wait for the second to pass.
    Settings.ComPortNo = 0;
    Form->ShowSettings();
    EXPECT_EQ(Form->Config->PortDeviceLabel->text(), "");
}

TEST_F(MainWindowTest, KeyInAConfigEditHoldsTheRefresh) {
    for (QLineEdit* edit : {Form->Config->Edit1, Form->Config->Edit2, Form->Config->Edit3,
                            Form->Config->Edit4, Form->Config->Edit5, Form->Config->Edit6}) {
        Controller.EditHoldOff = 0;
        // The cursor stands at the end of the text, so Delete removes nothing. The key alone must
        // start the hold-off, whether or not the text changes.
        QTest::keyClick(edit, Qt::Key_Delete);
        EXPECT_EQ(Controller.EditHoldOff, 5000) << edit->objectName().toStdString();
    }
    QTest::keyClicks(Form->Config->Edit3, "x");
    Settings.RecordFile = "changed.dat";
    tickWithoutLink();
    // One cycle takes 20 off the hold-off, the interval of the timer: 5000 - 20 = 4980. While it
    // lasts, the field keeps the typed text and not the new "changed.dat" from the settings.
    EXPECT_EQ(Controller.EditHoldOff, 4980);
    EXPECT_EQ(Form->Config->Edit3->text(), "record0000.datx");
}

TEST_F(MainWindowTest, ApplyStoresTheConfigPageAndCancelRestoresIt) {
    // setText sends no key and so starts no hold-off; the key typed into Edit3 does. Apply has to
    // take both kinds of change and then end the hold-off.
    Form->Config->Edit1->setText("7");
    QTest::keyClicks(Form->Config->Edit3, "x");
    Form->Config->CheckBox1->setChecked(false);
    Form->Config->CheckBox3->setChecked(true);
    Form->PageControl1->setCurrentIndex(2);
    Form->move(40, 30);

    QTest::mouseClick(Form->Config->Button1, Qt::LeftButton);

    EXPECT_EQ(Controller.EditHoldOff, 0);
    EXPECT_EQ(Settings.ComPortNo, 7);
    EXPECT_EQ(Settings.RecordFile, "record0000.datx");
    EXPECT_EQ(Settings.AddRecordIdx, 0);
    EXPECT_EQ(Settings.LoadDataSet, 1);
    EXPECT_EQ(Settings.ActTab, 2);
    EXPECT_EQ(Settings.FormLeft, 40);
    EXPECT_EQ(Settings.FormTop, 30);

    // Cancel is tried on a field changed after Apply. It must bring back the stored
    // "trans0000.dat" and leave Settings as they are.
    QTest::keyClicks(Form->Config->Edit4, "y");
    ASSERT_EQ(Controller.EditHoldOff, 5000);
    QTest::mouseClick(Form->Config->Button5, Qt::LeftButton);
    EXPECT_EQ(Controller.EditHoldOff, 0);
    EXPECT_EQ(Form->Config->Edit4->text(), "trans0000.dat");
    EXPECT_EQ(Settings.TransientFile, "trans0000.dat");
}

TEST_F(MainWindowTest, NumbersAreTakenFromTheLeadingDigits) {
    struct Case {
        const char* Text;
        int32_t Number;
    };
    // Leading spaces and a sign are accepted, and reading stops at the first character that is no
    // digit: "+5 6" gives 5 and " 12abc" gives 12. Text without leading digits, and empty text,
    // give 0. Edit1 and Edit5 must follow the same rule.
    for (const Case& c :
         {Case{" 12abc", 12}, Case{"-3", -3}, Case{"abc", 0}, Case{"+5 6", 5}, Case{"", 0}}) {
        Form->Config->Edit1->setText(c.Text);
        Form->Config->Edit5->setText(c.Text);
        Form->TakeSettings();
        EXPECT_EQ(Settings.ComPortNo, c.Number) << c.Text;
        EXPECT_EQ(Settings.RecordIdx, c.Number) << c.Text;
    }
}

TEST_F(MainWindowTest, SaveAsAndLoadGoThroughTheDialogs) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString name = folder.filePath("bench.dsf");
    Settings.DataSetFile = folder.path().toStdString() + "/old.dsf";
    QString saveFolder;
    Form->DataSet->SaveDialog1 = [&](const QString& initial) {
        saveFolder = initial;
        return name;
    };

    QTest::mouseClick(Form->DataSet->Button8, Qt::LeftButton);

    EXPECT_EQ(saveFolder, folder.path() + "/");
    EXPECT_EQ(Settings.DataSetFile, name.toStdString());
    EXPECT_EQ(Form->Config->Edit2->text(), name);
    ASSERT_TRUE(QFile::exists(name));

    // The unit is changed after saving, so that "mA" can come back only from the file. The name
    // set next has no folder part, and the dialog then starts in the folder of the executable.
    Variables.ISet.SetColumnText(2, "uA");
    Settings.DataSetFile = "elsewhere.dsf";
    QString loadFolder;
    Form->DataSet->OpenDialog1 = [&](const QString& initial) {
        loadFolder = initial;
        return name;
    };
    QTest::mouseClick(Form->DataSet->Button6, Qt::LeftButton);

    EXPECT_EQ(loadFolder.toStdString(), platform::executableDir());
    EXPECT_EQ(Variables.ISet.Unit, "mA");
    EXPECT_EQ(Settings.DataSetFile, name.toStdString());
    EXPECT_TRUE(Errors.empty());
}

TEST_F(MainWindowTest, CancelledDialogsChangeNothing) {
    // An empty name is what a cancelled dialog returns. Going on with it would show: a load would
    // touch the unit, a save would change the file name or put an error into the list.
    Form->DataSet->OpenDialog1 = [](const QString&) { return QString(); };
    Form->DataSet->SaveDialog1 = [](const QString&) { return QString(); };
    Settings.DataSetFile = "/nowhere/kept.dsf";
    Variables.ISet.SetColumnText(2, "uA");
    QTest::mouseClick(Form->DataSet->Button6, Qt::LeftButton);
    QTest::mouseClick(Form->DataSet->Button8, Qt::LeftButton);
    EXPECT_EQ(Settings.DataSetFile, "/nowhere/kept.dsf");
    EXPECT_EQ(Variables.ISet.Unit, "uA");
    EXPECT_TRUE(Errors.empty());
}

TEST_F(MainWindowTest, UnwritableDataSetFileShowsTheErrorBox) {
    QTemporaryDir folder;
    // The temporary folder exists but its subfolder does not, so opening the file for writing
    // fails with a known system message whoever runs the test.
    const std::string path = folder.path().toStdString() + "/missing/set.dsf";
    Settings.DataSetFile = path;

    QTest::mouseClick(Form->DataSet->Button7, Qt::LeftButton);

    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_EQ(Errors[0].toStdString(),
              "Unable to write to " + path + ": No such file or directory");
}

// QAbstractButton::click emits clicked() with no event dispatch around it, so the error must be
// caught in the handler itself: unwinding through Qt's frames would skip their clean-ups.
struct RefusedWriteCase {
    const char* Name;
    // The parameters are created before any window exists, so a case cannot hold the button
    // itself. It holds a function that picks the button from the window of the running test.
    QPushButton* (*Button)(const TForm1& form);
    const char* Extension;  // of the file the button writes
};

std::ostream& operator<<(std::ostream& out, const RefusedWriteCase& c) {
    return out << c.Name;
}

class RefusedWriteTest : public MainWindowTest,
                         public ::testing::WithParamInterface<RefusedWriteCase> {};

TEST_P(RefusedWriteTest, HandlerShowsTheErrorInsteadOfThrowingIntoQt) {
    QTemporaryDir folder;
    const std::string unwritable = folder.path().toStdString() + "/missing/file";
    // The settings file and the data set file both get a path that cannot be written, so each
    // button fails on its own file and the extension in the message tells which one it was.
    QuorinMetVars.Open(unwritable + ".ini", "quorinmet");
    Settings.ComPortNo = 0;
    Settings.DataSetFile = unwritable + ".dsf";
    Form->DataSet->SaveDialog1 = [&](const QString&) {
        return QString::fromStdString(unwritable + ".dsf");
    };

    EXPECT_NO_THROW(GetParam().Button(*Form)->click());

    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_EQ(Errors[0].toStdString(), "Unable to write to " + unwritable + GetParam().Extension +
                                           ": No such file or directory");
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, RefusedWriteTest,
    ::testing::Values(
        RefusedWriteCase{"Apply", [](const TForm1& form) { return form.Config->Button1; }, ".ini"},
        RefusedWriteCase{"Save", [](const TForm1& form) { return form.DataSet->Button7; }, ".dsf"},
        RefusedWriteCase{"SaveAs", [](const TForm1& form) { return form.DataSet->Button8; },
                         ".dsf"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(MainWindowTest, NewAndDefaultRebuildTheTable) {
    Settings.DataSetFile = "/data/mine.dsf";
    Variables.ISet.SetColumnText(2, "uA");
    // Default puts the built-in table back and keeps the data set's file name. New, tried below
    // after the unit has been changed again, does the same and also resets the name to
    // quorinmet.dsf.
    QTest::mouseClick(Form->DataSet->Button9, Qt::LeftButton);
    EXPECT_EQ(Variables.ISet.Unit, "mA");
    EXPECT_EQ(Settings.DataSetFile, "/data/mine.dsf");

    Variables.ISet.SetColumnText(2, "uA");
    QTest::mouseClick(Form->DataSet->Button4, Qt::LeftButton);
    EXPECT_EQ(Variables.ISet.Unit, "mA");
    EXPECT_EQ(Settings.DataSetFile, "quorinmet.dsf");
    EXPECT_EQ(Form->Config->Edit2->text(), "quorinmet.dsf");
}

TEST_F(MainWindowTest, CloseTakesTheSettingsAndClosesEvenWhenTheyCannotBeWritten) {
    QTemporaryDir folder;
    const std::string path = folder.path().toStdString() + "/missing/quorinmet.ini";
    // The settings cannot be written here, but closing must still take the current page into
    // Settings, stop the timer and hide the window. Otherwise an operator with a full or missing
    // disk could not leave the program.
    QuorinMetVars.Open(path, "quorinmet");
    Form->show();
    Form->PageControl1->setCurrentIndex(3);

    Form->close();

    EXPECT_FALSE(Form->isVisible());
    EXPECT_FALSE(Form->Timer1->isActive());
    EXPECT_EQ(Settings.ActTab, 3);
    // The close's own write, and the restart's in the ticks the close runs to stop safely: the
    // restart no longer ends the close before its write (the box shows an equal message once).
    ASSERT_FALSE(Errors.empty());
    // Either one or two messages are accepted, since the restart's message may be merged with the
    // equal one of the close. Each must name the settings file.
    EXPECT_LE(Errors.size(), 2u);
    for (const QString& error : Errors)
        EXPECT_EQ(error.toStdString(),
                  "Unable to write to " + path + ": No such file or directory");
}

// A screen reader reads every notice the window shows: the accessible name says which notice it
// is, the text interface what it says now.
TEST_F(MainWindowTest, NoticesAreReadableThroughTheAccessibilityInterface) {
    // Port number 0 means that no port can be opened, so the state label has the known text "link
    // closed" for the last check.
    Settings.ComPortNo = 0;
    StartUp();
    Controller.LinkHoldOff = 1000;
    ProcessNotice.post("Unable to write to /data/record_0001.dat: No space left on device");
    Form->Timer1Timer();
    const LinkStatusBar* bar = Form->StatusBar;
    const ConfigPage* config = Form->Config;
    const struct {
        const QLabel* Label;
        const char* Name;
    } notices[] = {
        {Form->Process->ProcessMessage, "Process message"},
        {Form->Process->JournalsLabel, "Run journals left behind"},
        {bar->DeviceLabel, "Device"},
        {bar->StateLabel, "Link state"},
        {bar->RatesLabel, "Messages per second"},
        {bar->RestartsLabel, "Watchdog restarts"},
        {bar->RunFileLabel, "Run file"},
        {config->LinkReasonLabel, "Link"},
        {config->SettingsPathLabel, "Settings file"},
        {config->ResultsFolderLabel, "Results folder"},
        {bar->BrokerLabel, "Fleet broker"},
        {config->BrokerLabel, "Fleet broker"},
    };
    for (const auto& notice : notices) {
        QAccessibleInterface* readable =
            QAccessible::queryAccessibleInterface(const_cast<QLabel*>(notice.Label));
        ASSERT_NE(readable, nullptr) << notice.Name;
        EXPECT_EQ(readable->text(QAccessible::Name), notice.Name);
        ASSERT_NE(readable->textInterface(), nullptr) << notice.Name;
        // The text interface is asked for its full length, so a notice that is shortened on the
        // screen must still be readable as a whole.
        const int length = readable->textInterface()->characterCount();
        EXPECT_EQ(readable->textInterface()->text(0, length), notice.Label->text()) << notice.Name;
        EXPECT_EQ(readable->text(QAccessible::Description), notice.Label->text()) << notice.Name;
    }
    const QAccessibleInterface* message =
        QAccessible::queryAccessibleInterface(Form->Process->ProcessMessage);
    EXPECT_EQ(message->text(QAccessible::Value),
              "Unable to write to /data/record_0001.dat: No space left on device");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(bar->StateLabel)->text(QAccessible::Value),
              "link closed");
}

// The fleet's broker appears in the status bar with its first news, and the Config page says why
// it is not connected and what was dropped.
TEST_F(MainWindowTest, TheFleetBrokerIsShownOnceToldWithItsReasonInWords) {
    StartUp();
    Form->Timer1Timer();
    EXPECT_TRUE(Form->StatusBar->BrokerLabel->isHidden()) << "no broker configured";
    EXPECT_EQ(Form->Config->BrokerLabel->text(), "");

    // The last field is the number of messages dropped. With 3 the Config page adds "3 message(s)
    // dropped" after the reason; the connected state below has 0 and no reason, and shows neither.
    // The status bar keeps to two words in both cases.
    testSession().tell(BrokerChanged{
        BrokerState::Refused, "broker.lab:1883",
        "the broker at broker.lab:1883 refused the connection: this station is not authorised", 3});
    testSession().publishNews();
    EXPECT_FALSE(Form->StatusBar->BrokerLabel->isHidden());
    EXPECT_EQ(Form->StatusBar->BrokerLabel->text(), "broker refused");
    EXPECT_EQ(Form->Config->BrokerLabel->text(),
              "Fleet broker: the broker at broker.lab:1883 refused the connection: this station "
              "is not authorised; 3 message(s) dropped");

    testSession().tell(BrokerChanged{BrokerState::Connected, "broker.lab:1883", "", 0});
    testSession().publishNews();
    EXPECT_EQ(Form->StatusBar->BrokerLabel->text(), "broker connected");
    EXPECT_EQ(Form->Config->BrokerLabel->text(), "Fleet broker: broker.lab:1883 connected");
    EXPECT_GT(Form->Config->BrokerLabel->y(),
              Form->Config->ResultsFolderLabel->geometry().bottom());
    EXPECT_LT(Form->Config->BrokerLabel->geometry().bottom(), Form->Config->Button1->y());
}

// Larger than designed, the left column keeps its width and the pages, the grid and the status
// bar take the space; back at the designed size everything stands where it was designed.
TEST_F(MainWindowTest, TheWindowGrowsWithItsFrameAndKeepsTheDesignAtItsSize) {
    Form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    const QSize designed = Form->size();
    EXPECT_EQ(Form->minimumSize(), designed) << "smaller would cut the pages' controls";
    const QRect edit1 = Form->Config->Edit1->geometry();
    const QRect startButton = Form->Process->Button12->geometry();
    // The height of the status bar depends on the platform's font, so it is measured here and the
    // expected sizes are worked out from it.
    const int status = Form->StatusBar->height();
    struct Expected {
        QSize Window;
        QRect Column, Pages, StatusBar;
        QSize Grid;
        int ButtonTop;
    };
    // The designed window is 827 wide and 651 high plus the status bar. With a bar of 20, for
    // example, the growth is 673 by 279, and the grid goes from 505 x 545 to 1178 x 824. The left
    // column grows in height alone.
    const QSize extra(1500 - 827, 950 - status - 651);
    // The larger size comes first and the designed one second, so the second round also proves
    // that shrinking leads back to the exact design.
    const std::vector<Expected> sizes = {
        {{1500, 950},
         {0, 0, 305, 649 + extra.height()},
         {312, 0, 513 + extra.width(), 649 + extra.height()},
         {0, 950 - status, 1500, status},
         QSize(505, 545) + extra,
         556 + extra.height()},
        {designed, {0, 0, 305, 649}, {312, 0, 513, 649}, {0, 651, 827, status}, {505, 545}, 556},
    };
    for (const Expected& size : sizes) {
        Form->resize(size.Window);
        ASSERT_EQ(Form->size(), size.Window);
        EXPECT_EQ(Form->Panel1->geometry(), size.Column);
        EXPECT_EQ(Form->PageControl1->geometry(), size.Pages);
        EXPECT_EQ(Form->StatusBar->geometry(), size.StatusBar);
        EXPECT_EQ(Form->DataSet->StringGrid1->size(), size.Grid);
        for (const QPushButton* button : {Form->DataSet->Button4, Form->DataSet->Button9})
            EXPECT_EQ(button->y(), size.ButtonTop) << button->objectName().toStdString();
        EXPECT_EQ(Form->Config->Edit1->geometry(), edit1) << "the Config page stays as designed";
        EXPECT_EQ(Form->Process->Button12->geometry(), startButton);
    }
    // The plot page fills its tab at any size.
    Form->resize(1500, 950);
    // The tab is made current first, because Qt may leave the layout of a hidden page until it is
    // shown.
    Form->PageControl1->setCurrentWidget(Form->TabSheet5);
    EXPECT_EQ(Form->PlotPage1->size(), Form->TabSheet5->size());
}

// A status bar field too narrow for its text shows its start and end, the whole text in its
// tool tip and to assistive technology; a text that fits is shown whole without a tip.
TEST_F(MainWindowTest, StatusBarFieldsShortenLongTextsAndTipTheWholeText) {
    Form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    ElidedLabel* field = Form->StatusBar->RunFileLabel;
    const QString whole =
        "Current-Voltage Char runs; its file goes to /home/operator/Documents/QuorinMet/"
        "profiles/laboratory-2/a-rather-long-folder at the end";
    field->setText(whole);
    // Long texts in the neighbouring fields take room from the run file field. The events
    // processed next let the layout settle before the shortened text is measured.
    LinkChanged busy;
    busy.Restarts = 12345;
    busy.SentPerSecond = 50;
    busy.RepliesPerSecond = 50;
    Form->StatusBar->showLink(busy);
    QCoreApplication::processEvents();
    const QString shown = field->shownText();
    EXPECT_LT(shown.size(), whole.size());
    EXPECT_TRUE(shown.startsWith("Current-Voltage")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith("at the end")) << shown.toStdString();
    // U+2026 is the ellipsis that stands for the part left out of the middle; start and end stay
    // readable, here the process and the end of the path.
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    EXPECT_LE(field->fontMetrics().horizontalAdvance(shown), field->contentsRect().width());
    EXPECT_EQ(field->text(), whole);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(field)->text(QAccessible::Value), whole);
    EXPECT_LE(Form->StatusBar->width(), Form->width()) << "the bar does not push the window wider";
    for (const ElidedLabel* shortField :
         {Form->StatusBar->StateLabel, Form->StatusBar->RatesLabel, Form->StatusBar->RestartsLabel})
        EXPECT_EQ(shortField->shownText(), shortField->text()) << "a short field stays whole";

    // The event is sent directly to the field, so the test does not have to hover and wait for
    // Qt's delay.
    QHelpEvent tip(QEvent::ToolTip, QPoint(2, 2), field->mapToGlobal(QPoint(2, 2)));
    QCoreApplication::sendEvent(field, &tip);
    EXPECT_EQ(QToolTip::text(), whole);

    field->setText("wrote record_0001.dat");
    EXPECT_EQ(field->shownText(), "wrote record_0001.dat");
    QCoreApplication::sendEvent(field, &tip);
    // Qt hides a tip after a short delay, so the test waits for it instead of checking once.
    EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); })) << "the tip goes";
}

TEST_F(MainWindowTest, LinkViewsSayWhyThePortIsDownAndWhereTheFilesAre) {
    // The additions sit in free space, named for assistive technology, with the window grown
    // by the status bar only.
    EXPECT_EQ(Form->Config->PortPicker1->accessibleName(), "Serial devices");
    EXPECT_EQ(Form->Config->PortPicker1->y(), Form->Config->Edit1->y());
    EXPECT_EQ(Form->Config->LinkReasonLabel->accessibleName(), "Link");
    EXPECT_GT(Form->Config->LinkReasonLabel->y(), Form->Config->CheckBox3->geometry().bottom());
    EXPECT_LT(Form->Config->ResultsFolderLabel->geometry().bottom(), Form->Config->Button1->y());
    EXPECT_EQ(Form->StatusBar->y(), 651);
    EXPECT_EQ(Form->height(), 651 + Form->StatusBar->height());

    QTemporaryDir folder;
    const std::string ini = folder.path().toStdString() + "/quorinmet.ini";
    QuorinMetVars.Open(ini, "quorinmet");
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder.path()));
    // The settings path and the results folder are shown as they were when the window was built,
    // so both are set before this window. The canonical path is compared because a temporary
    // folder may be reached through a symbolic link.
    Form = std::make_unique<TForm1>(testSession());
    QDir::setCurrent(previous);
    Form->Timer1->stop();
    EXPECT_EQ(Form->Config->SettingsPathLabel->text().toStdString(), ini);
    EXPECT_EQ(Form->Config->ResultsFolderLabel->text(), QDir(folder.path()).canonicalPath());

    Settings.ComPortNo = 0;
    StartUp();
    lookAtLink(1);
    EXPECT_EQ(Form->StatusBar->StateLabel->text(), "link closed");
    EXPECT_EQ(Form->StatusBar->DeviceLabel->text(), "no device");
    EXPECT_EQ(Form->Config->LinkReasonLabel->text(),
              "Link down: no port: the port number must be 1 or more");

    // The device is the one the port was opened on, until the port is opened again.
    linktest::PtyDevice first;
    linktest::PtyDevice second;
    linktest::PortLink link(first.SlavePath);
    Settings.ComPortNo = link.PortNo;
    StartUp();
    lookAtLink(300);
    EXPECT_EQ(Form->StatusBar->DeviceLabel->text().toStdString(), first.SlavePath);
    // The same port number now leads to the second device, but the open port still belongs to the
    // first. The label changes only after the next StartUp has opened the port again.
    link.retarget(second.SlavePath);
    lookAtLink(600);
    EXPECT_EQ(Form->StatusBar->DeviceLabel->text().toStdString(), first.SlavePath);
    StartUp();
    lookAtLink(900);
    EXPECT_EQ(Form->StatusBar->DeviceLabel->text().toStdString(), second.SlavePath);

    // A link that goes down is told once the state has held for a second, not at the first
    // glance; the count is the one the status bar shows.
    lookAtLink(1300);
    EXPECT_EQ(Form->StatusBar->StateLabel->text(), "link open") << "open since 300";
    EXPECT_EQ(Form->Config->LinkReasonLabel->text(), "");
    const linktest::PortLink console("/dev/console");
    Settings.ComPortNo = console.PortNo;
    StartUp();
    lookAtLink(1600);
    EXPECT_EQ(Form->StatusBar->StateLabel->text(), "link open");
    EXPECT_EQ(Form->Config->LinkReasonLabel->text(), "");
    // The closed state was first seen at 1600, and at 2600 it has held for the full 1000 ms. Label
    // and reason must change together; at 1600 both still showed the open link.
    lookAtLink(2600);
    EXPECT_EQ(Form->StatusBar->StateLabel->text(), "link closed");
    EXPECT_EQ(Form->Config->LinkReasonLabel->text().toStdString(),
              "Link down: COM" + std::to_string(console.PortNo) +
                  " is /dev/console, the system console: not used, to keep commands off the "
                  "console");
    EXPECT_EQ(Form->StatusBar->RestartsLabel->text().toStdString(),
              "watchdog restarts: " + std::to_string(Controller.WatchdogRestarts));
}

}  // namespace
