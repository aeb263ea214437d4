// The drop-down of the serial devices present and the port links, beside the port number:
// choosing one makes the configured port number open it (a serial device by its stable name).
// It shows the device the port number leads to.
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

    // Lists with list on a worker thread, and only once the list is first opened, so that
    // neither building the window (and the first message to the instrument) nor the cycle
    // waits for it.
    explicit PortPicker(QWidget* parent, Lister list = listPortChoices);
    ~PortPicker() override;
    PortPicker(const PortPicker&) = delete;
    PortPicker& operator=(const PortPicker&) = delete;

    // Lists the devices again off the GUI thread; the items change when the listing is in.
    void refresh();

    // Opens the list once a fresh listing is in, as wide as its entries but within the window
    // and the screen.
    void showPopup() override;

    // The device the port number leads to now, links followed ("/dev/ttyUSB0"); its entry is
    // shown while the list is closed.
    void showDeviceInUse(const QString& node);

signals:
    // The operator chose a device and the port number now leads to it.
    void deviceChosen();

private:
    struct UdevMonitor;
    // Tells of a tty added or removed; absent where udev does not run (containers).
    std::unique_ptr<UdevMonitor> Monitor;
    QSocketNotifier* Notifier = nullptr;
    Lister List;
    QFutureWatcher<QList<SerialPortEntry>>* Listing = nullptr;
    bool ListAgain = false;     // a refresh was asked for while a listing ran
    bool PopupWaiting = false;  // the operator opened the list before the listing was in
    bool Listed = false;        // a listing was asked for: udev's events refresh it from then on
    QString DeviceInUse;        // the node the port number leads to

    void listed();
    void choose(int index);
    void selectDeviceInUse();
    // The open list's width: its widest entry, at least the picker's, within the window and the
    // screen.
    int fittedListWidth() const;
    // Narrows the open list to that width and moves it left until it ends inside the window.
    void fitListIntoTheWindow();
};
