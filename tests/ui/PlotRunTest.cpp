// The Plot page beside real runs: the controller drives the simulated instrument through a
// pseudo-terminal, and the curves drawn equal the rows of the files the runs write.
#include <qcustomplot.h>
#include <QTest>
#include <memory>

#include "process/ResultFileReader.h"
#include "tests/ui/PageOnInstrument.h"
#include "tests/ui/PlotPoints.h"
#include "ui/PlotPage.h"

namespace {

// Each test writes its settings and a start state straight into the globals, lets the run go to
// idle, then reads back the file it wrote and compares it with what the page draws. Settings come
// before the state, so the run starts with them.
class PlotRun : public PageOnInstrument<PlotPage> {
protected:
    void SetUp() override {
        PageOnInstrument::SetUp();
        Page = std::make_unique<PlotPage>();
        showPage({640, 480});
    }

    // Gives 0 while the first plottable is missing or no curve, so a wait can poll it before
    // anything is drawn.
    size_t curvePointCount() const {
        const auto* curve = qobject_cast<QCPCurve*>(Page->Plot->plottable(0));
        return curve != nullptr ? static_cast<size_t>(curve->dataCount()) : 0;
    }
};

TEST_F(PlotRun, CurrentVoltageCurveGrowsDuringTheRunAndEqualsTheRecordFile) {
    Variables.Settling.SetValue(0.5f);
    Variables.ISetMax.SetValue(20.0f);
    QuorinMetDevice.HighState = 96;
    // Waits for exactly two points of the eight, which leaves the run unfinished for the next
    // check.
    ASSERT_TRUE(runUntil([this] { return curvePointCount() == 2; }, 20000));
    EXPECT_NE(QuorinMetDevice.HighState, 0) << "points appear while the run goes on";
    ASSERT_TRUE(runUntilIdle(40000));

    ASSERT_EQ(Settings.RecordFile, "record_0001.dat");
    const ResultFileRead file = readResultFile(Folder.file("record_0001.dat"));
    ASSERT_TRUE(file.complete()) << file.Problem;
    ASSERT_EQ(file.Table.rows(), 8u) << "2.5 to 20 mA";
    EXPECT_EQ(Page->view(), PlotPage::View::CurrentVoltage);
    EXPECT_EQ(Page->title(), "record_0001.dat");
    const auto* curve = qobject_cast<QCPCurve*>(Page->Plot->plottable(0));
    ASSERT_NE(curve, nullptr);
    // Compares order, length and exact doubles, with no tolerance.
    EXPECT_EQ(pointsOf(*curve), filePoints(file.Table, "ISet", "VSense"));
    for (const char* y : {"ISense", "RDc", "RAc", "PLoad", "TempEst"}) {
        Page->YBox->setCurrentText(y);
        // Fetched again after each column choice, so no pointer from before the change is used.
        curve = qobject_cast<QCPCurve*>(Page->Plot->plottable(0));
        ASSERT_NE(curve, nullptr);
        EXPECT_EQ(pointsOf(*curve), filePoints(file.Table, "ISet", y)) << y;
    }
}

TEST_F(PlotRun, TransientStripsEqualTheTransientFile) {
    Variables.Settling.SetValue(0.5f);
    QuorinMetDevice.HighState = 112;
    ASSERT_TRUE(runUntilIdle(30000));
    ASSERT_EQ(Settings.TransientFile, "trans_0001.dat");
    const ResultFileRead file = readResultFile(Folder.file("trans_0001.dat"));
    ASSERT_TRUE(file.complete()) << file.Problem;
    ASSERT_EQ(file.Table.rows(), 100u);
    EXPECT_EQ(Page->view(), PlotPage::View::Transient);
    // Must hold before the loop, which dereferences graphs 0 to 2.
    ASSERT_EQ(Page->Plot->graphCount(), 3);
    // The order is that of the graphs: graph 1 is checked against VSense.
    const char* const strips[] = {"ISense", "VSense", "RDc"};
    for (int g = 0; g < 3; ++g)
        EXPECT_EQ(pointsOf(*Page->Plot->graph(g)), filePoints(file.Table, "Time", strips[g]))
            << strips[g];
}

}  // namespace
