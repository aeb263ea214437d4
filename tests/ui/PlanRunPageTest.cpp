// The Plan page running plans on the session's runner against the simulated instrument, on the
// fake clock: a short plan to its end with its verdicts and report, an abort that leaves the
// heater safe, a plan that cannot start saying why, and an unfinished plan offered at start.
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "plan/PlanResults.h"
#include "tests/platform/TempFolder.h"
#include "tests/ui/PageOnInstrument.h"
#include "tests/ui/PlanTable.h"

namespace {

class PlanRunPage : public PageOnInstrument<PlanPage> {
protected:
    void SetUp() override {
        PageOnInstrument::SetUp();
        Page = std::make_unique<PlanPage>(testSession());
        QObject::connect(Page.get(), &PlanPage::planEnded, [this] { ++Ended; });
        Page->NameEdit->setText("bench");
        Page->HeaterEdit->setText("H-7");
        showPage({520, 600});
    }

    // Until the plan has ended on the fake clock, then until its report is written: on a thread
    // of its own, told through the event loop.
    bool runToReport(const PlanPage& page, const int& reported, uint32_t limitMs) {
        if (!runUntil([&page] { return page.StartButton->isEnabled(); }, limitMs))
            return false;
        return QTest::qWaitFor([&reported] { return reported > 0; }, 10000);
    }

    // Offers the plan left unfinished, if any, once the page has looked through the results
    // folder on a thread of its own.
    static bool lookedForResuming(PlanPage& page) {
        QSignalSpy looked(&page, &PlanPage::resumeLooked);
        page.offerResume();
        return looked.wait(10000);
    }

    int Ended = 0;
};

TEST_F(PlanRunPage, AShortPlanRunsToItsEndWithVerdictsAndReport) {
    typeRows(*Page, {
                        {"set", false, "Settling=0.3 s", ""},
                        {"ambient", false, "", "RAmb 90..110"},
                        {"cv", false, "ISetMax=7.5 mA", "ThermalResistance 1.."},
                    });
    ASSERT_EQ(Page->problem(), "");
    Page->StartButton->click();
    EXPECT_TRUE(runUntil([this] { return !Page->StartButton->isEnabled(); }, 100));
    EXPECT_TRUE(Page->AbortButton->isEnabled());
    EXPECT_FALSE(Page->AddButton->isEnabled()) << "the plan is not edited while it runs";
    ASSERT_TRUE(runToReport(*Page, Ended, 60000)) << Page->StatusLabel->text().toStdString();

    EXPECT_EQ(resultOf(*Page, 0), "done");
    EXPECT_EQ(resultOf(*Page, 1), "pass");
    EXPECT_TRUE(resultOf(*Page, 2).startsWith("fail: ")) << "a thermal resistance of 1 K/mW is "
                                                            "not reached";
    EXPECT_TRUE(resultOf(*Page, 2).contains("ThermalResistance"));
    EXPECT_EQ(Page->PlanProgress->value(), Page->PlanProgress->maximum());
    EXPECT_TRUE(Page->StatusLabel->text().startsWith("Plan failed: some steps failed."))
        << Page->StatusLabel->text().toStdString();
    EXPECT_TRUE(Page->StartButton->isEnabled());
    EXPECT_TRUE(Page->AddButton->isEnabled());

    QFile report(Page->lastFolder() + "/report.pdf");
    ASSERT_TRUE(report.open(QIODevice::ReadOnly)) << report.fileName().toStdString();
    const QByteArray bytes = report.readAll();
    EXPECT_GT(bytes.size(), 1000);
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    EXPECT_EQ(bytes.count("/Subtype /Image"), 1) << "the C-V run's plot, read from its folder";
}

TEST_F(PlanRunPage, AbortMidRunEndsWithTheHeaterSafe) {
    typeRows(*Page, {
                        {"set", false, "Settling=0.5 s", ""},
                        {"cv", false, "ISetMax=30 mA", ""},
                        {"ambient", false, "", ""},
                    });
    Page->StartButton->click();
    ASSERT_TRUE(runUntil([] { return Variables.ISense.Value > 6.0f; }, 20000));
    EXPECT_EQ(Page->Steps->item(1, static_cast<int>(PlanColumn::Values))->background().color(),
              QColor(255, 236, 153))
        << "the step going is highlighted";
    const int zerosBefore = count("ISet=0");
    Page->AbortButton->click();
    ASSERT_TRUE(runToReport(*Page, Ended, 5000));
    // The safe stop goes on after the plan's end until the instrument has the safe current.
    EXPECT_TRUE(runUntil([&] { return count("ISet=0") > zerosBefore; }, 1000))
        << "the safe stop takes the current down on the wire";
    EXPECT_TRUE(Page->StatusLabel->text().startsWith("Plan aborted"))
        << Page->StatusLabel->text().toStdString();
    EXPECT_TRUE(resultOf(*Page, 1).startsWith("fail")) << "the C-V run was stopped";
    EXPECT_EQ(resultOf(*Page, 2), "") << "the ambient step never started";
    EXPECT_TRUE(QFile::exists(Page->lastFolder() + "/report.pdf"));
}

// A plan file still being read when Start is clicked does not replace the running plan's table.
TEST_F(PlanRunPage, APlanFileReadAfterTheStartLeavesTheRunningPlanAlone) {
    typeRows(*Page, {{"ambient", false, "", ""}});
    const QString other = QString::fromStdString(Folder.file("other.json"));
    ASSERT_TRUE(Page->savePlan(other));
    typeRows(*Page, {{"set", false, "Settling=0.3 s", ""}});
    const std::vector<PlanTableRow> running = Page->rows();
    // Asked to open, then started before the file is in.
    Page->openPlan(other);
    Page->StartButton->click();
    ASSERT_TRUE(QTest::qWaitFor(
        [this, &other] {
            return Page->StatusLabel->text() == "Not opened while a plan runs: " + other;
        },
        10000))
        << Page->StatusLabel->text().toStdString();
    EXPECT_EQ(Page->rows(), running);
    ASSERT_TRUE(runToReport(*Page, Ended, 30000));
    EXPECT_EQ(resultOf(*Page, 1), "done") << "the plan that was started ran";
}

TEST_F(PlanRunPage, APlanThatCannotStartSaysWhyInOneSentence) {
    typeRows(*Page, {{"ambient", false, "", ""}});
    Sim.Faults.Silent = true;
    runFor(1500);
    EXPECT_FALSE(Page->startPlan());
    EXPECT_EQ(Page->StatusLabel->text(),
              "The instrument does not answer: the plan is not started.");
    EXPECT_TRUE(Page->StartButton->isEnabled());
    EXPECT_FALSE(Page->AbortButton->isEnabled());
}

TEST_F(PlanRunPage, APlanACrashStoppedIsOfferedAtStartAndGoesOnOnlyOnYes) {
    typeRows(*Page, {
                        {"set", false, "Settling=0.3 s", ""},
                        {"cv", false, "ISetMax=7.5 mA", ""},
                        {"ambient", false, "", ""},
                    });
    Page->StartButton->click();
    ASSERT_TRUE(runUntil([] { return Variables.ISense.Value > 4.0f; }, 20000));
    Page->AbortButton->click();
    ASSERT_TRUE(runToReport(*Page, Ended, 5000));
    const QString folder = Page->lastFolder();

    // The window started again: a page of its own asks about the plan left unfinished.
    testSession().unsubscribe(std::exchange(News, 0));
    PlanPage later(testSession());
    int laterEnded = 0;
    QObject::connect(&later, &PlanPage::planEnded, [&laterEnded] { ++laterEnded; });
    const int laterNews = testSession().subscribe(
        [&later](const SessionEvent& event) { later.onSessionEvent(event); });
    QString asked;
    std::function<void(bool)> answer;
    later.AskResume = [&](const QString& question, std::function<void(bool)> reply) {
        asked = question;
        answer = std::move(reply);
    };
    ASSERT_TRUE(lookedForResuming(later));
    EXPECT_TRUE(asked.isEmpty()) << "the operator aborted it: not asked about again";

    // A crash leaves the state as it was after the last run: without an end.
    const std::string stateFile = folder.toStdString() + "/state.json";
    std::optional<PlanState> state = parseState(readBytes(stateFile));
    ASSERT_TRUE(state);
    EXPECT_EQ(state->End, "aborted");
    state->End.clear();
    writeBytes(stateFile, stateText(*state));
    ASSERT_TRUE(lookedForResuming(later));
    EXPECT_TRUE(asked.contains("\"bench\"")) << asked.toStdString();
    EXPECT_TRUE(asked.contains("H-7")) << asked.toStdString();
    ASSERT_TRUE(answer);
    answer(false);
    runFor(500);
    EXPECT_TRUE(later.StartButton->isEnabled()) << "No leaves it";
    EXPECT_EQ(resultOf(later, 2), "");

    asked.clear();
    ASSERT_TRUE(lookedForResuming(later));
    ASSERT_FALSE(asked.isEmpty()) << "still unfinished, asked again";
    answer(true);
    EXPECT_EQ(later.rows().size(), 3u) << "the plan shows in the table";
    ASSERT_TRUE(runToReport(later, laterEnded, 30000)) << later.StatusLabel->text().toStdString();
    testSession().unsubscribe(laterNews);
    EXPECT_EQ(later.lastFolder(), folder) << "the same folder goes on";
    EXPECT_TRUE(resultOf(later, 1).startsWith("fail")) << "the stopped run, from the state file";
    EXPECT_EQ(resultOf(later, 2), "completed") << "the step after it ran";
    EXPECT_TRUE(QFile::exists(folder + "/report.pdf"));

    asked.clear();
    ASSERT_TRUE(lookedForResuming(later));
    EXPECT_TRUE(asked.isEmpty()) << "a plan that ran to its end is not offered";
}

}  // namespace
