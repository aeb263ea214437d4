// Takes the Plan page's screenshot for the documentation: the real window against the simulator
// with a short plan half run, saved as the window shows it.
//   quorinmet-plan-screenshot <plan.png>   (run by scripts/plan-screenshot.sh)
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <cstdio>

#include "tests/ui/PlanTable.h"
#include "tests/ui/WindowOnInstrument.h"
#include "ui/QuorinMetApplication.h"
#include "ui/UnitQuorinMetMain.h"

namespace {

constexpr int kRunLimitMs = 120000;
// Wider than designed, so that the verdicts' reasons show whole.
const QSize kWindowSize(1180, 720);

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <plan.png>\n", argv[0]);
        return 2;
    }
    QuorinMetApplication application(argc, argv);
    WindowOnInstrument shown;
    if (!shown.show(kWindowSize))
        return 1;
    TForm1& window = *shown.Window;
    PlanPage& page = *window.PlanPage1;
    window.PageControl1->setCurrentWidget(&page);
    page.NameEdit->setText("lot 42 acceptance");
    page.HeaterEdit->setText("H-0042");
    page.OperatorEdit->setText("A. Weber");
    typeRows(page, {
                       {"set", false, "Settling=0.3 s; DeltaISet=5 mA", ""},
                       {"ambient", false, "", "RAmb 90..110"},
                       {"cv", false, "ISetMax=17.5 mA", "ThermalResistance 0.005..0.02"},
                       {"sweep", false, "ISetMax=27.5, 37.5 mA", ""},
                       {"cv", true, "", "HighestTemperature ..60"},
                       {"repeat", false, "2", ""},
                       {"ambient", true, "", "RAmb 90..110"},
                   });
    page.Steps->resizeColumnToContents(static_cast<int>(PlanColumn::Values));
    page.Steps->resizeColumnToContents(static_cast<int>(PlanColumn::Limits));
    QTest::mouseClick(page.StartButton, Qt::LeftButton);
    // Caught in the sweep's second C-V run: verdicts above, the rest to come.
    const bool started = QTest::qWaitFor([&page] { return !page.StartButton->isEnabled(); }, 2000);
    const bool caught =
        started &&
        QTest::qWaitFor(
            [&page] { return !resultOf(page, 4).isEmpty() || page.StartButton->isEnabled(); },
            kRunLimitMs);
    if (!caught || page.StartButton->isEnabled()) {
        std::fprintf(stderr, "the plan did not get so far: %s %s\n",
                     qPrintable(page.ProblemLabel->text()), qPrintable(page.StatusLabel->text()));
        return 1;
    }
    QTest::qWait(1500);
    if (!window.grab().save(argv[1]))
        return 1;
    // The window closes once the plan has ended with the heater safe.
    page.abortPlan();
    const bool ended = QTest::qWaitFor([&page] { return page.StartButton->isEnabled(); }, 5000);
    // The simulator answers only between events: the safe stop is confirmed before the close.
    QTest::qWait(1500);
    window.close();
    return ended ? 0 : 1;
}
