// The Process page: the measurement buttons, Start and Stop with the two state combo boxes.
#include <QComboBox>
#include <QLabel>

#include "control/Controller.h"
#include "process/ProcessNotice.h"
#include "process/ProcessStates.h"
#include "records/QuorinMetDevice.h"
#include "ui/UnitQuorinMetMain.h"

namespace {

// The code of the selected item; without a listed item the state stays as it is.
void setFromItem(int32_t& state, const std::array<int32_t, 5>& codes, int index) {
    if (index >= 0 && index < static_cast<int>(codes.size()))
        state = codes[index];
}

}  // namespace

void TForm1::Button2Click() {
    setFromItem(QuorinMetDevice.LowState, LowCodes, ComboBox1->currentIndex());
    setFromItem(QuorinMetDevice.HighState, HighCodes, ComboBox2->currentIndex());
}

void TForm1::Button3Click() {
    QuorinMetDevice.LowState = kLowStop;
    QuorinMetDevice.LowDelay = 0;
    QuorinMetDevice.HighState = kHighIdle;
}

void TForm1::Button10Click() {
    startProcess(kHighAmbientRes);
}
void TForm1::Button11Click() {
    startProcess(kHighCvStart);
}
void TForm1::Button12Click() {
    startProcess(kHighTransient);
}

void TForm1::startProcess(int32_t highState) {
    // The states last mirrored into the combo boxes, not the live ones: a Start pressed just
    // before does not block the button.
    if (Controller.ShownLowState == 0 && Controller.ShownHighState == 0)
        QuorinMetDevice.HighState = highState;
}

void TForm1::showProcessNotice() {
    if (ProcessNotice.Serial == ShownProcessNotice)
        return;
    ShownProcessNotice = ProcessNotice.Serial;
    // File names are in the local 8-bit encoding.
    ProcessMessage->setText(QString::fromLocal8Bit(ProcessNotice.Text.c_str()));
}
