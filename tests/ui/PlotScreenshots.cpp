// Takes the window's screenshots for the documentation: the real window against the
// simulator as it starts, then after a C-V run and a transient, each saved as the window shows it.
//   quorinmet-plot-screenshots <cv.png> <transient.png> <main-window.png>   (run by
//   scripts/plot-screenshots.sh)
#include <QComboBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <cstdio>

#include "control/Controller.h"
#include "model/VariableTable.h"
#include "records/QuorinMetDevice.h"
#include "tests/ui/WindowOnInstrument.h"
#include "ui/PlotPage.h"
#include "ui/ProcessPage.h"
#include "ui/QuorinMetApplication.h"
#include "ui/UnitQuorinMetMain.h"

namespace {

constexpr int kRunLimitMs = 120000;

bool waitForRun(TForm1& window, QPushButton* button) {
    QTest::mouseClick(button, Qt::LeftButton);
    if (!QTest::qWaitFor([] { return QuorinMetDevice.HighState != 0; }, 2000))
        return false;
    return QTest::qWaitFor(
        [&window] {
            return QuorinMetDevice.HighState == 0 && Controller.ShownHighState == 0 &&
                   window.PlotPage1->Replots > 0;
        },
        kRunLimitMs);
}

bool grabTo(TForm1& window, const char* path) {
    QTest::qWait(300);  // the last replot
    return window.grab().save(path);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <cv.png> <transient.png> <main-window.png>\n", argv[0]);
        return 2;
    }
    QuorinMetApplication application(argc, argv);
    WindowOnInstrument shown;
    if (!shown.show())
        return 1;
    TForm1& window = *shown.Window;
    // The window as it starts: the Config page, its port picker and the link in the status bar.
    if (!grabTo(window, argv[3]))
        return 1;
    Variables.Settling.SetValue(0.3f);
    Variables.ISetMax.SetValue(200.0f);
    Variables.DeltaISet.SetValue(5.0f);
    window.PageControl1->setCurrentWidget(window.TabSheet5);
    // The ambient resistance first: the temperature rule, and so the thermal resistance, needs it.
    if (!waitForRun(window, window.Process->Button10) ||
        !waitForRun(window, window.Process->Button11))
        return 1;
    // The temperature over the power, with the fitted line the thermal resistance is the slope of.
    window.PlotPage1->XBox->setCurrentText("PLoad");
    window.PlotPage1->YBox->setCurrentText("TempEst");
    if (!grabTo(window, argv[1]))
        return 1;
    // A large step shows the heater warming, once it has cooled from the C-V run.
    QTest::qWait(5000);
    Variables.DeltaISet.SetValue(100.0f);
    if (!waitForRun(window, window.Process->Button12) || !grabTo(window, argv[2]))
        return 1;
    window.close();
    return 0;
}
