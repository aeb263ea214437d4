// The drop-down of the serial devices present, beside the port number: choosing one makes the
// configured port number open it by its stable name.
#pragma once

#include <QComboBox>
#include <memory>

class QSocketNotifier;

class PortPicker : public QComboBox {
    Q_OBJECT

public:
    explicit PortPicker(QWidget* parent);
    ~PortPicker() override;
    PortPicker(const PortPicker&) = delete;
    PortPicker& operator=(const PortPicker&) = delete;

    // Lists the devices again: node, VID:PID, manufacturer, product, serial number and the
    // /dev/serial/by-id name.
    void refresh();

    void showPopup() override;

private:
    struct UdevMonitor;
    // Tells of a tty added or removed; absent where udev does not run (containers).
    std::unique_ptr<UdevMonitor> Monitor;
    QSocketNotifier* Notifier = nullptr;

    void choose(int index);
};
