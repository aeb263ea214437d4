// The Config page.
#include "ui/ConfigPage.h"

#include <QCheckBox>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "control/BrokerText.h"
#include "control/Commands.h"
#include "control/Controller.h"
#include "platform/CNumeric.h"
#include "platform/TickCount.h"
#include "records/Settings.h"
#include "ui/ConfigExtras.h"
#include "ui/PageControls.h"
#include "ui/PortDevice.h"
#include "ui/PortPicker.h"
#include "ui/Text1252.h"

namespace {

constexpr uint32_t kDeviceLookupInterval = 1000;  // ms

// The port number box turns light red while no port is open.
const QColor kPortMissingColour(255, 128, 128);

// Setting an unchanged text would still move the operator's cursor and drop a selection.
void showText(QLineEdit* edit, const QString& text) {
    if (edit->text() != text)
        edit->setText(text);
}

// File names are bytes in the local 8-bit encoding.
QString fileNameText(const std::string& name) {
    return QFile::decodeName(name.c_str());
}
std::string fileNameOf(const QLineEdit* edit) {
    return QFile::encodeName(edit->text()).toStdString();
}

// Qt writes integers without the locale's group separators.
QString integerText(int32_t value) {
    return QString::number(value);
}
int32_t leadingInteger(const QLineEdit* edit) {
    return platform::parseInteger(toWin1252(edit->text()).c_str());
}

// Flags are kept as 0 or 1, while showFlags ticks a box for any nonzero value: a setting of 5
// shows as checked and is taken back as 1.
int32_t flag(const QCheckBox* box) {
    return box->isChecked() ? 1 : 0;
}

}  // namespace

// Builds the controls at fixed positions as children of the page, which deletes them with itself.
ConfigPage::ConfigPage(QWidget* parent) : QWidget(parent) {
    constexpr int kNarrow = 60;
    constexpr int kWide = 475;
    Edit1 = makeEdit(this, "Edit1", "Label1", "ComPortNo", 12, kNarrow);
    PortDeviceLabel = new QLabel(this);
    PortDeviceLabel->setObjectName("PortDeviceLabel");
    PortDeviceLabel->setGeometry(314, 28, 177, kEditHeight);
    PortPicker1 = new PortPicker(this);
    PortPicker1->setGeometry(86, 28, 220, kEditHeight);
    // The lookup works from Settings.ComPortNo, not from the text in Edit1. Calling it here
    // refreshes the label and the picker at once instead of after up to a second.
    connect(PortPicker1, &PortPicker::deviceChosen, this, [this] { lookUpPortDevice(); });
    Edit2 = makeEdit(this, "Edit2", "Label2", "DataSetFile", 62, kWide);
    Edit3 = makeEdit(this, "Edit3", "Label3", "RecordFile", 112, kWide);
    Edit4 = makeEdit(this, "Edit4", "Label4", "TransientFile", 162, kWide);
    Edit5 = makeEdit(this, "Edit5", "Label5", "RecordIdx", 212, kNarrow);
    CheckBox1 = makeCheckBox(this, "CheckBox1", "AddRecordIdx", 96, 230);
    Edit6 = makeEdit(this, "Edit6", "Label6", "RecordDateTime", 262, 150);
    CheckBox2 = makeCheckBox(this, "CheckBox2", "AddRecordDateTime", 186, 280);
    CheckBox3 = makeCheckBox(this, "CheckBox3", "LoadDataSet", 16, 322);
    Button1 = makeButton(this, "Button1", "Apply", 16, 580);
    Button5 = makeButton(this, "Button5", "Cancel", 104, 580);
    TrafficButton = makeButton(this, "TrafficButton", "Traffic Monitor...",
                               QRect(360, 580, 130, kButtonHeight));
    // Must be read before the first showSettings, which may turn the box red; this is the colour
    // that comes back once a port is open.
    EditColour = Edit1->palette().color(QPalette::Base);
    const ConfigExtras extras = addConfigExtras(this);
    LinkReasonLabel = extras.LinkReason;
    SettingsPathLabel = extras.SettingsPath;
    ResultsFolderLabel = extras.ResultsFolder;
    BrokerLabel = extras.Broker;

    // Without the filter, keys typed in these boxes would not reach eventFilter, and the next
    // refresh would overwrite the half-typed text. The check boxes need none, as showSettings does
    // not touch them.
    for (QLineEdit* edit : {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6})
        edit->installEventFilter(this);
    onClick(Button1, [] { Commands.Apply(); });
    onClick(Button5, [] { Commands.Cancel(); });
}

// Overwrites the text of all six edit boxes wherever it differs from the settings, so it must not
// run while the operator is typing; eventFilter asks for that hold.
void ConfigPage::showSettings() {
    showText(Edit1, integerText(Settings.ComPortNo));
    PortBackground.show(Edit1, Controller.OpenPortNo <= 0 ? kPortMissingColour : EditColour);
    // A changed port number is looked up at once, an unchanged one after 1000 ms, so that a device
    // plugged in or removed still shows up. With 32-bit ticks the unsigned difference survives the
    // counter's wrap: from 4294967000 to 704 is 296 + 704 = 1000, which is due.
    if (Settings.ComPortNo != DevicePortNo ||
        platform::GetTickCount() - DeviceLookedUpAt >= kDeviceLookupInterval)
        lookUpPortDevice();
    showText(Edit2, fileNameText(Settings.DataSetFile));
    showText(Edit3, fileNameText(Settings.RecordFile));
    showText(Edit4, fileNameText(Settings.TransientFile));
    showText(Edit5, integerText(Settings.RecordIdx));
    showText(Edit6, fromWin1252(Settings.RecordDateTime));
}

void ConfigPage::lookUpPortDevice() {
    // Number and time are noted whether or not a device is found, so a port without one is not
    // looked up again on every tick either.
    DevicePortNo = Settings.ComPortNo;
    DeviceLookedUpAt = platform::GetTickCount();
    const std::string device = portDeviceTarget(Settings.ComPortNo);
    const QString deviceText = device.empty() ? QString() : "\u2192 " + fileNameText(device);
    if (PortDeviceLabel->text() != deviceText)
        PortDeviceLabel->setText(deviceText);
    PortPicker1->showDeviceInUse(fileNameText(device));
}

// The reverse of showSettings and showFlags together. File names go back to the local 8-bit
// encoding but the date text to Windows-1252, so each field must use the same conversion in both
// directions. Nothing is checked here: the numbers are stored as parseInteger returns them.
void ConfigPage::takeSettings() {
    Settings.ComPortNo = leadingInteger(Edit1);
    Settings.DataSetFile = fileNameOf(Edit2);
    Settings.RecordFile = fileNameOf(Edit3);
    Settings.TransientFile = fileNameOf(Edit4);
    Settings.RecordIdx = leadingInteger(Edit5);
    Settings.RecordDateTime = toWin1252(Edit6->text());
    Settings.AddRecordIdx = flag(CheckBox1);
    Settings.AddRecordDateTime = flag(CheckBox2);
    Settings.LoadDataSet = flag(CheckBox3);
}

void ConfigPage::showFlags() {
    CheckBox1->setChecked(Settings.AddRecordIdx != 0);
    CheckBox2->setChecked(Settings.AddRecordDateTime != 0);
    CheckBox3->setChecked(Settings.LoadDataSet != 0);
}

// An empty reason clears the label, prefix included. The reason is decoded as local 8-bit text,
// whereas showBroker reads its text as UTF-8.
void ConfigPage::showLinkDown(const std::string& reason) {
    const QString text =
        reason.empty() ? QString() : "Link down: " + QFile::decodeName(reason.c_str());
    if (LinkReasonLabel->text() != text)
        LinkReasonLabel->setText(text);
}

void ConfigPage::showBroker(const BrokerChanged& broker) {
    const QString shown = "Fleet broker: " + QString::fromStdString(brokerText(broker));
    if (BrokerLabel->text() != shown)
        BrokerLabel->setText(shown);
}

// Any key counts, cursor keys included. The event is only observed: the base class returns false,
// so the edit box still handles the key.
bool ConfigPage::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress)
        Commands.HoldSettingsEdit();
    return QWidget::eventFilter(watched, event);
}
