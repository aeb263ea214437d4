// The drop-down of the serial devices present, beside the port number: choosing one makes the
// configured port number open it by its stable name.
#pragma once

#include <QComboBox>
#include <QFutureWatcher>
#include <QList>
#include <functional>
#include <memory>

#include "ui/SerialPortList.h"

class QSocketNotifier;

class PortPicker : public QComboBox {
    Q_OBJECT

public:
    using Lister = std::function<QList<SerialPortEntry>()>;

    // Starts listing the devices with list, on a worker thread, so that building the window
    // (and the first message to the instrument) never waits for it.
    explicit PortPicker(QWidget* parent, Lister list = listSerialPorts);
    ~PortPicker() override;
    PortPicker(const PortPicker&) = delete;
    PortPicker& operator=(const PortPicker&) = delete;

    // Lists the devices again off the GUI thread; the items change when the listing is in.
    void refresh();

    // Opens the list once a fresh listing is in.
    void showPopup() override;

private:
    struct UdevMonitor;
    // Tells of a tty added or removed; absent where udev does not run (containers).
    std::unique_ptr<UdevMonitor> Monitor;
    QSocketNotifier* Notifier = nullptr;
    Lister List;
    QFutureWatcher<QList<SerialPortEntry>>* Listing = nullptr;
    bool ListAgain = false;     // a refresh was asked for while a listing ran
    bool PopupWaiting = false;  // the operator opened the list before the listing was in

    void listed();
    void choose(int index);
};
