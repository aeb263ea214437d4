// The serial devices listed on a worker thread, refreshed on udev's tty events and whenever the
// list opens.
#include "ui/PortPicker.h"

#include <libudev.h>

#include <QAbstractItemView>
#include <QFile>
#include <QSocketNotifier>
#include <QtConcurrent/QtConcurrentRun>

#include "control/Commands.h"

struct PortPicker::UdevMonitor {
    udev* Context = nullptr;
    udev_monitor* Monitor = nullptr;

    UdevMonitor() : Context(udev_new()) {
        if (Context == nullptr)
            return;
        Monitor = udev_monitor_new_from_netlink(Context, "udev");
        if (Monitor != nullptr &&
            (udev_monitor_filter_add_match_subsystem_devtype(Monitor, "tty", nullptr) < 0 ||
             udev_monitor_enable_receiving(Monitor) < 0)) {
            udev_monitor_unref(Monitor);
            Monitor = nullptr;
        }
    }
    ~UdevMonitor() {
        if (Monitor != nullptr)
            udev_monitor_unref(Monitor);
        if (Context != nullptr)
            udev_unref(Context);
    }
    UdevMonitor(const UdevMonitor&) = delete;
    UdevMonitor& operator=(const UdevMonitor&) = delete;

    // Takes the pending event off the socket.
    void drain() const {
        if (udev_device* device = udev_monitor_receive_device(Monitor))
            udev_device_unref(device);
    }
};

namespace {

constexpr int kListWidth = 560;

}  // namespace

PortPicker::PortPicker(QWidget* parent, Lister list)
    : QComboBox(parent),
      Monitor(new UdevMonitor),
      List(std::move(list)),
      Listing(new QFutureWatcher<QList<SerialPortEntry>>(this)) {
    setObjectName("PortPicker");
    setAccessibleName("Serial devices");
    setToolTip(
        "Choose the device the port number opens: its ports/COM<n> link then leads to "
        "the device's stable /dev/serial/by-id name, which survives a replug.");
    setPlaceholderText("looking for serial devices");
    view()->setMinimumWidth(kListWidth);
    if (Monitor->Monitor != nullptr) {
        Notifier =
            new QSocketNotifier(udev_monitor_get_fd(Monitor->Monitor), QSocketNotifier::Read, this);
        connect(Notifier, &QSocketNotifier::activated, this, [this] {
            Monitor->drain();
            refresh();
        });
    }
    connect(Listing, &QFutureWatcherBase::finished, this, &PortPicker::listed);
    connect(this, &QComboBox::activated, this, &PortPicker::choose);
    refresh();
}

// A listing still running finishes on its worker with its own copy of the lister; the watcher
// goes with the picker, so its result is dropped.
PortPicker::~PortPicker() = default;

void PortPicker::refresh() {
    if (Listing->isRunning()) {
        ListAgain = true;
        return;
    }
    Listing->setFuture(QtConcurrent::run(List));
}

void PortPicker::showPopup() {
    PopupWaiting = true;
    refresh();
}

void PortPicker::listed() {
    // A device came or went while this listing ran: only the next one is sure to have it.
    if (ListAgain) {
        ListAgain = false;
        refresh();
        return;
    }
    const QList<SerialPortEntry> ports = Listing->result();
    clear();
    for (const SerialPortEntry& port : ports)
        addItem(port.Text, port.Device);
    setPlaceholderText(ports.isEmpty() ? QString("no serial devices")
                                       : QString("choose a device (%1)").arg(ports.size()));
    setCurrentIndex(-1);
    if (PopupWaiting) {
        PopupWaiting = false;
        // Not over a picker that was hidden or disabled meanwhile.
        if (isVisible() && isEnabled())
            QComboBox::showPopup();
    }
}

void PortPicker::choose(int index) {
    const QString device = itemData(index).toString();
    setCurrentIndex(-1);
    if (!device.isEmpty())
        Commands.UsePortDevice(QFile::encodeName(device).toStdString());
}
