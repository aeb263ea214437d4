// The Config page: the settings values in edit boxes and check boxes, Apply and Cancel.
#pragma once

#include <QColor>
#include <QWidget>
#include <cstdint>
#include <string>

#include "control/SessionEvent.h"
#include "ui/ShownColour.h"

class PortPicker;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class ConfigPage : public QWidget {
    Q_OBJECT

public:
    explicit ConfigPage(QWidget* parent);

    // Controls, by the names the window gives them.
    QLineEdit* Edit1 = nullptr;  // ComPortNo
    QLabel* PortDeviceLabel = nullptr;
    PortPicker* PortPicker1 = nullptr;  // the serial devices present, beside the port number
    QLineEdit* Edit2 = nullptr;         // DataSetFile
    QLineEdit* Edit3 = nullptr;         // RecordFile
    QLineEdit* Edit4 = nullptr;         // TransientFile
    QLineEdit* Edit5 = nullptr;         // RecordIdx
    QCheckBox* CheckBox1 = nullptr;
    QLineEdit* Edit6 = nullptr;  // RecordDateTime
    QCheckBox* CheckBox2 = nullptr;
    QCheckBox* CheckBox3 = nullptr;
    QPushButton* Button1 = nullptr;        // Apply
    QPushButton* Button5 = nullptr;        // Cancel
    QPushButton* TrafficButton = nullptr;  // opens the window's traffic monitor
    QLabel* LinkReasonLabel = nullptr;     // why the link is down
    QLabel* SettingsPathLabel = nullptr;   // full path of the settings file
    QLabel* ResultsFolderLabel = nullptr;  // where result files go
    QLabel* BrokerLabel = nullptr;         // the fleet's broker, in words; empty without one

    // The settings values into the edit boxes, the port number box light red while no port is
    // open, and the device behind the port number beside it.
    void showSettings();
    // The edit boxes and the check boxes into the settings values.
    void takeSettings();
    // The check boxes from the settings values; only at start, the refresh leaves them alone.
    void showFlags();
    // Why the link is down, in the core's words; empty while it is up.
    void showLinkDown(const std::string& reason);
    // How the fleet's broker does, or why it is not connected, in the core's words.
    void showBroker(const BrokerChanged& broker);

protected:
    // A key in any of the six edit boxes holds their refresh.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The device the port number leads to, beside it and in the port picker.
    void lookUpPortDevice();
    QColor EditColour;                           // the normal background of Edit1
    ShownColour PortBackground{QPalette::Base};  // Edit1's, light red while no port is open

    // The device shown beside the port number, looked up again when the number changes and
    // otherwise once a second: the page refreshes every tick.
    int32_t DevicePortNo = -1;
    uint32_t DeviceLookedUpAt = 0;
};
