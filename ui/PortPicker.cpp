// The serial devices and port links listed on a worker thread when the list opens, refreshed on
// udev's tty events from then on.
#include "ui/PortPicker.h"

#include <libudev.h>

#include <QAbstractItemView>
#include <QFile>
#include <QScreen>
#include <QSocketNotifier>
#include <QStandardItemModel>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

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

// The item data that holds the device an entry leads to now, for finding the one in use.
constexpr int kNodeRole = Qt::UserRole + 1;
// Beside the widest entry's text: the list's frame, an item's margins and the scroll bar.
constexpr int kListPadding = 40;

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
    setPlaceholderText("choose a device");
    // A long by-id name keeps its start and its end.
    view()->setTextElideMode(Qt::ElideMiddle);
    if (Monitor->Monitor != nullptr) {
        Notifier =
            new QSocketNotifier(udev_monitor_get_fd(Monitor->Monitor), QSocketNotifier::Read, this);
        connect(Notifier, &QSocketNotifier::activated, this, [this] {
            Monitor->drain();
            if (Listed)
                refresh();
        });
    }
    connect(Listing, &QFutureWatcherBase::finished, this, &PortPicker::listed);
    connect(this, &QComboBox::activated, this, &PortPicker::choose);
}

// A listing still running finishes on its worker with its own copy of the lister; the watcher
// goes with the picker, so its result is dropped.
PortPicker::~PortPicker() = default;

void PortPicker::refresh() {
    Listed = true;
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

void PortPicker::showDeviceInUse(const QString& node) {
    if (node == DeviceInUse)
        return;
    DeviceInUse = node;
    if (!view()->isVisible())
        selectDeviceInUse();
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
    for (const SerialPortEntry& port : ports) {
        addItem(port.Text, port.Device);
        setItemData(count() - 1, port.Node, kNodeRole);
        // A link that leads nowhere is listed to be seen, not chosen.
        if (port.Device.isEmpty())
            qobject_cast<QStandardItemModel*>(model())->item(count() - 1)->setEnabled(false);
    }
    setPlaceholderText(ports.isEmpty() ? QString("no serial devices") : QString("choose a device"));
    selectDeviceInUse();
    if (PopupWaiting) {
        PopupWaiting = false;
        // Not over a picker that was hidden or disabled meanwhile.
        if (isVisible() && isEnabled()) {
            QComboBox::showPopup();
            fitListIntoTheWindow();
        }
    }
}

void PortPicker::choose(int index) {
    const QString device = itemData(index).toString();
    if (device.isEmpty() || !Commands.UsePortDevice(QFile::encodeName(device).toStdString())) {
        selectDeviceInUse();
        return;
    }
    DeviceInUse = itemData(index, kNodeRole).toString();
    setCurrentIndex(index);
    emit deviceChosen();
}

void PortPicker::selectDeviceInUse() {
    setCurrentIndex(DeviceInUse.isEmpty() ? -1 : findData(DeviceInUse, kNodeRole));
}

int PortPicker::fittedListWidth() const {
    int widest = width();
    for (int index = 0; index < count(); ++index)
        widest = std::max(widest,
                          view()->fontMetrics().horizontalAdvance(itemText(index)) + kListPadding);
    const int screenWidth = screen()->availableGeometry().width();
    return std::min({widest, window()->width(), screenWidth});
}

void PortPicker::fitListIntoTheWindow() {
    // Styles differ: some open the list as wide as the picker, some as its longest entry.
    QWidget* list = view()->window();
    QRect shown = list->geometry();
    shown.setWidth(fittedListWidth());
    const int windowLeft = window()->mapToGlobal(QPoint(0, 0)).x();
    const int overhang = shown.right() + 1 - (windowLeft + window()->width());
    if (overhang > 0)
        shown.moveLeft(std::max(windowLeft, shown.left() - overhang));
    if (shown != list->geometry())
        list->setGeometry(shown);
}
