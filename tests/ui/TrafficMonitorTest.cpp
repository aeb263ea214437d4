// The traffic monitor window: opened from the Config page, it lists the link's lines, filters,
// pauses, clears and saves them, and watches the link only while it is open.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <vector>

#include <sys/stat.h>

#include "UiFixture.h"
#include "link/LinkLines.h"
#include "store/SettingsFile.h"
#include "tests/platform/FileSizeLimit.h"
#include "tests/support/HangWatchdog.h"
#include "ui/ConfigPage.h"
#include "ui/TrafficMonitor.h"
#include "ui/UnitQuorinMetMain.h"

namespace {

// Exercises the traffic monitor inside a complete main form. Each test begins with SetUp(), which
// builds the form, stops its Timer1 and opens the monitor with a click on the Config page. Lines
// are then announced through the global LinkLines, and the tests call redraw() themselves to bring
// them into the view. What the operator would do is played by mouse clicks and typed keys, and the
// outcome is read from the shown text, the counts label, the saved file or the fixture's Errors
// list.
class TrafficMonitorTest : public UiFixture {
protected:
    // The base set-up runs first, so the table and the error presenter are in place before the
    // form exists. If the ASSERT fails, GoogleTest skips the test body, so no test uses a null
    // Monitor.
    void SetUp() override {
        UiFixture::SetUp();
        Form = std::make_unique<TForm1>(testSession());
        Form->Timer1->stop();
        QTest::mouseClick(Form->Config->TrafficButton, Qt::LeftButton);
        ASSERT_NE(Form->Traffic, nullptr);
        Monitor = Form->Traffic;
        // Shown times count from this moment in milliseconds: a line stamped 1'020'000 us is
        // listed as (1'020'000 - 1'000'000) / 1000 = 20.000.
        Controller.PortOpenedUs = 1'000'000;
    }

    // The form goes first, while the base's error presenter is still installed.
    void TearDown() override {
        Form.reset();
        UiFixture::TearDown();
    }

    // The text is only a view and may belong to a temporary, as with std::to_string(i), which is
    // gone once this returns; whoever shows the line later needs a copy.
    static void line(std::string_view text, LineDirection direction, uint64_t us) {
        LinkLines.Notify(LinkLine{direction, us, text, false});
    }

    // Skipping empty parts makes an empty view give an empty list rather than a list with one
    // empty string, which the isEmpty() checks rely on.
    QStringList shownLines() const { return Monitor->shownText().split('\n', Qt::SkipEmptyParts); }

    std::unique_ptr<TForm1> Form;
    TrafficMonitor* Monitor = nullptr;
};

TEST_F(TrafficMonitorTest, OpensFromTheConfigPageAndListsTheLinesInTheirColours) {
    EXPECT_EQ(Form->Config->TrafficButton->parentWidget(), Form->Config);
    EXPECT_EQ(Form->Config->TrafficButton->text(), "Traffic Monitor...");
    EXPECT_TRUE(Monitor->isVisible());
    EXPECT_EQ(Monitor->Filter->accessibleName(), "Variable");

    line("ISet=25", LineDirection::Sent, 1'020'000);
    // The explicit length 8 takes in the NUL after the seven characters; a plain literal would end
    // before it. That byte is listed as \x00 and puts the line in the count of those that are not
    // text.
    line(std::string_view("ISet=25\0", 8), LineDirection::Received, 1'022'500);
    Monitor->redraw();
    ASSERT_EQ(shownLines(), (QStringList{"    20.000 > ISet=25", "    22.500 < ISet=25\\x00"}));
    EXPECT_NE(Monitor->rowColour(0), Monitor->rowColour(1));
    EXPECT_TRUE(Monitor->Counts->text().contains("1 with bytes that are not text"))
        << Monitor->Counts->text().toStdString();
}

TEST_F(TrafficMonitorTest, FilterShowsTheLinesNamingTheVariableOnly) {
    line("ISet=25", LineDirection::Sent, 1'000'000);
    line("ISetMin=25", LineDirection::Received, 1'000'000);
    line("RDc?", LineDirection::Sent, 1'000'000);
    Monitor->redraw();
    // The filter acts as it is typed, without a redraw, and compares whole names: ISetMin does not
    // pass for ISet. Clearing it brings all three lines back, so it hides lines and drops none.
    QTest::keyClicks(Monitor->Filter, "ISet");
    EXPECT_EQ(shownLines(), QStringList{"     0.000 > ISet=25"});
    Monitor->Filter->clear();
    EXPECT_EQ(shownLines().size(), 3);
}

TEST_F(TrafficMonitorTest, PauseHoldsTheViewWhileTheLinesAreStillKept) {
    QTest::mouseClick(Monitor->Pause, Qt::LeftButton);
    line("HVSet?", LineDirection::Sent, 1'000'000);
    Monitor->redraw();
    EXPECT_TRUE(shownLines().isEmpty());
    QTest::mouseClick(Monitor->Pause, Qt::LeftButton);
    EXPECT_EQ(shownLines().size(), 1);
}

TEST_F(TrafficMonitorTest, ClearEmptiesTheViewAndTheCounts) {
    // Notified directly because line() passes false for the last field; this line counts as cut,
    // so the label has a cut count to reset.
    LinkLines.Notify(LinkLine{LineDirection::Received, 1'000'000, "x", true});
    Monitor->redraw();
    QTest::mouseClick(Monitor->Clear, Qt::LeftButton);
    EXPECT_TRUE(shownLines().isEmpty());
    EXPECT_TRUE(Monitor->Counts->text().startsWith("0 lines kept of 0, 0 cut"));
}

TEST_F(TrafficMonitorTest, SaveWritesTheShownLinesToATextFile) {
    line("ISet=25", LineDirection::Sent, 1'000'000);
    line("ISense=25", LineDirection::Received, 1'001'000);
    Monitor->redraw();
    QTemporaryDir folder;
    const QString file = folder.filePath("traffic.txt");
    // Replacing the dialog by a function that returns the path keeps the save from waiting for an
    // operator.
    Monitor->SaveDialog = [&file] { return file; };
    QTest::mouseClick(Monitor->Save, Qt::LeftButton);
    std::ifstream in(file.toStdString());
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "     0.000 > ISet=25\n     1.000 < ISense=25\n");
}

// Where a save cannot go, the error box names the file and the reason, and nothing waits: a FIFO
// without a reader blocked the window for ever before.
TEST_F(TrafficMonitorTest, SaveWhereItCannotGoSaysWhyAndNeverWaits) {
    line("ISet=25", LineDirection::Sent, 1'000'000);
    Monitor->redraw();
    QTemporaryDir folder;
    const QString fifo = folder.filePath("traffic.fifo");
    ASSERT_EQ(mkfifo(fifo.toLocal8Bit().constData(), 0644), 0);
    const struct {
        QString Path;
        QString Message;
    } cases[] = {
        {fifo, "Unable to write to " + fifo + ": a FIFO, not a regular file"},
        {"/dev/full", "Unable to write to /dev/full: a character device, not a regular file"},
        {folder.filePath("gone/traffic.txt"), "Unable to write to " +
                                                  folder.filePath("gone/traffic.txt") +
                                                  ": No such file or directory"},
    };
    for (const auto& c : cases) {
        // The list is emptied for each case, so the size check below counts this save's message
        // alone.
        Errors.clear();
        Monitor->SaveDialog = [&c] { return c.Path; };
        const HangWatchdog watchdog("saving to " + c.Path.toStdString(), kHangLimit);
        QTest::mouseClick(Monitor->Save, Qt::LeftButton);
        ASSERT_EQ(Errors.size(), 1u) << c.Path.toStdString();
        EXPECT_EQ(Errors[0], c.Message);
    }
}

// A disk that fills during the save: the system's own reason.
TEST_F(TrafficMonitorTest, SaveOnAFullDiskGivesTheSystemsReason) {
    // Each saved line takes 21 bytes with its newline, so 100 of them make 2100, far beyond the
    // limit of 64.
    for (int i = 0; i < 100; ++i)
        line("ISet=25", LineDirection::Sent, 1'000'000);
    Monitor->redraw();
    QTemporaryDir folder;
    const QString file = folder.filePath("traffic.txt");
    Monitor->SaveDialog = [&file] { return file; };
    {
        const FileSizeLimit full(64);
        QTest::mouseClick(Monitor->Save, Qt::LeftButton);
    }
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_EQ(Errors[0], "Unable to write to " + file + ": File too large");
}

TEST_F(TrafficMonitorTest, ClosedItDoesNotWatchTheLink) {
    EXPECT_FALSE(LinkLines.Empty());
    // Closing ends the watching but keeps the window object, which is why Monitor can be compared
    // with Form->Traffic afterwards.
    Monitor->close();
    EXPECT_TRUE(LinkLines.Empty());
    QTest::mouseClick(Form->Config->TrafficButton, Qt::LeftButton);
    EXPECT_EQ(Form->Traffic, Monitor) << "the same window opens again";
    EXPECT_FALSE(LinkLines.Empty());
}

TEST_F(TrafficMonitorTest, KeepsTheLastTenThousandLines) {
    for (int i = 0; i < 10'050; ++i)
        line(std::to_string(i), LineDirection::Received, 1'000'000);
    Monitor->redraw();
    const QStringList lines = shownLines();
    ASSERT_EQ(lines.size(), 10'000);
    EXPECT_TRUE(lines.front().endsWith("< 50"));
    EXPECT_TRUE(lines.back().endsWith("< 10049"));
}

TEST_F(TrafficMonitorTest, AFloodIsDrawnEveryThirdRedrawAndATrickleAtOnce) {
    constexpr int kFlood = 1000;  // far more lines than the view shows
    int sent = 0;
    std::vector<qsizetype> shown;
    for (int redraw = 0; redraw < 6; ++redraw) {
        for (int i = 0; i < kFlood; ++i)
            line(std::to_string(sent++), LineDirection::Received, 1'000'000);
        Monitor->redraw();
        shown.push_back(shownLines().size());
    }
    // The first redraw draws 1000 lines, the next two hold back, and the fourth draws all 4000
    // sent by then; after the sixth, 2000 of the 6000 are still undrawn.
    EXPECT_EQ(shown, (std::vector<qsizetype>{1000, 1000, 1000, 4000, 4000, 4000}));

    // Saved, the lines not yet drawn are there too.
    QTemporaryDir folder;
    const QString path = folder.filePath("flood.txt");
    Monitor->SaveDialog = [&] { return path; };
    QTest::mouseClick(Monitor->Save, Qt::LeftButton);
    std::ifstream saved(path.toStdString());
    EXPECT_EQ(std::count(std::istreambuf_iterator<char>(saved), {}, '\n'), sent);

    Monitor->redraw();
    line("ISet=125", LineDirection::Sent, 1'000'000);
    Monitor->redraw();
    EXPECT_EQ(shownLines().size(), sent + 1) << "a line or two is drawn by the next redraw";
}

}  // namespace
