// The Config page: the settings values in edit boxes and check boxes, Apply and Cancel.
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTabWidget>

#include "control/Controller.h"
#include "model/VariableTable.h"
#include "platform/CNumeric.h"
#include "platform/TickCount.h"
#include "records/Settings.h"
#include "store/SettingsFile.h"
#include "ui/PortDevice.h"
#include "ui/Text1252.h"
#include "ui/TrafficMonitor.h"
#include "ui/UnitQuorinMetMain.h"

namespace {

constexpr uint32_t kDeviceLookupInterval = 1000;  // ms

// The port number box turns light red while no port is open.
const QColor kPortMissingColour(255, 128, 128);

// Setting an unchanged text would still move the operator's cursor and drop a selection.
void showText(QLineEdit* edit, const QString& text) {
    if (edit->text() != text)
        edit->setText(text);
}

void showBackground(QLineEdit* edit, const QColor& colour) {
    if (edit->palette().color(QPalette::Base) == colour)
        return;
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, colour);
    edit->setPalette(palette);
}

// File names are bytes in the local 8-bit encoding.
QString fileNameText(const std::string& name) {
    return QFile::decodeName(name.c_str());
}
std::string fileNameOf(const QLineEdit* edit) {
    return QFile::encodeName(edit->text()).toStdString();
}

QString integerText(int32_t value) {
    return QString::fromStdString(platform::integerText(value));
}
int32_t leadingInteger(const QLineEdit* edit) {
    return platform::parseInteger(toWin1252(edit->text()).c_str());
}

int32_t flag(const QCheckBox* box) {
    return box->isChecked() ? 1 : 0;
}

// The bar position: the value truncated toward zero and kept within the bar's range.
int progressPosition(float value, int minimum, int maximum) {
    if (!(value > static_cast<float>(minimum)))
        return minimum;
    if (value >= static_cast<float>(maximum))
        return maximum;
    return static_cast<int>(value);
}

}  // namespace

void TForm1::ShowSettings() {
    if (Controller.EditHoldOff > 0)
        return;
    showText(Edit1, integerText(Settings.ComPortNo));
    showBackground(Edit1, Controller.OpenPortNo <= 0 ? kPortMissingColour : EditColour);
    const uint32_t now = platform::GetTickCount();
    if (Settings.ComPortNo != DevicePortNo || now - DeviceLookedUpAt >= kDeviceLookupInterval) {
        DevicePortNo = Settings.ComPortNo;
        DeviceLookedUpAt = now;
        const std::string device = portDeviceTarget(Settings.ComPortNo);
        const QString deviceText = device.empty() ? QString() : "\u2192 " + fileNameText(device);
        if (PortDeviceLabel->text() != deviceText)
            PortDeviceLabel->setText(deviceText);
    }
    showText(Edit2, fileNameText(Settings.DataSetFile));
    showText(Edit3, fileNameText(Settings.RecordFile));
    showText(Edit4, fileNameText(Settings.TransientFile));
    showText(Edit5, integerText(Settings.RecordIdx));
    showText(Edit6, fromWin1252(Settings.RecordDateTime));
    ProgressBar1->setValue(progressPosition(Variables.Progress.Value, ProgressBar1->minimum(),
                                            ProgressBar1->maximum()));
}

void TForm1::TakeSettings() {
    Settings.ComPortNo = leadingInteger(Edit1);
    Settings.DataSetFile = fileNameOf(Edit2);
    Settings.RecordFile = fileNameOf(Edit3);
    Settings.TransientFile = fileNameOf(Edit4);
    Settings.RecordIdx = leadingInteger(Edit5);
    Settings.RecordDateTime = toWin1252(Edit6->text());
    Settings.AddRecordIdx = flag(CheckBox1);
    Settings.AddRecordDateTime = flag(CheckBox2);
    Settings.LoadDataSet = flag(CheckBox3);
    Settings.ActTab = PageControl1->currentIndex();
    Settings.FormTop = y();
    Settings.FormLeft = x();
}

void TForm1::Edit1KeyPress() {
    Controller.EditHoldOff = kEditHoldOff;
}

void TForm1::Button1Click() {
    Controller.EditHoldOff = 0;
    TakeSettings();
    ShowSettings();
    QuorinMetVars.WriteAll();
}

void TForm1::Button5Click() {
    Controller.EditHoldOff = 0;
    ShowSettings();
}

void TForm1::TrafficButtonClick() {
    if (Traffic == nullptr)
        Traffic = new TrafficMonitor(this);
    Traffic->show();
    Traffic->raise();
    Traffic->activateWindow();
}
