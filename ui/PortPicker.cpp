// The serial devices from QSerialPortInfo (listing only; the port itself is ours), refreshed
// on udev's tty events and whenever the list opens.
#include "ui/PortPicker.h"

#include <libudev.h>

#include <QAbstractItemView>
#include <QFile>
#include <QSerialPortInfo>
#include <QSocketNotifier>

#include "control/Commands.h"
#include "link/PortPath.h"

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

QString describe(const QSerialPortInfo& port, const QString& stableName) {
    QStringList parts{port.systemLocation()};
    if (port.hasVendorIdentifier() && port.hasProductIdentifier())
        parts << QString("%1:%2")
                     .arg(port.vendorIdentifier(), 4, 16, QChar('0'))
                     .arg(port.productIdentifier(), 4, 16, QChar('0'));
    for (const QString& text : {port.manufacturer(), port.description()})
        if (!text.isEmpty())
            parts << text;
    if (!port.serialNumber().isEmpty())
        parts << "serial " + port.serialNumber();
    if (!stableName.isEmpty())
        parts << stableName.section('/', -1);
    return parts.join("  \u00b7  ");
}

}  // namespace

PortPicker::PortPicker(QWidget* parent) : QComboBox(parent), Monitor(new UdevMonitor) {
    setObjectName("PortPicker");
    setAccessibleName("Serial devices");
    setToolTip(
        "Choose the device the port number opens: its ports/COM<n> link then leads to "
        "the device's stable /dev/serial/by-id name, which survives a replug.");
    view()->setMinimumWidth(kListWidth);
    if (Monitor->Monitor != nullptr) {
        Notifier =
            new QSocketNotifier(udev_monitor_get_fd(Monitor->Monitor), QSocketNotifier::Read, this);
        connect(Notifier, &QSocketNotifier::activated, this, [this] {
            Monitor->drain();
            refresh();
        });
    }
    connect(this, &QComboBox::activated, this, &PortPicker::choose);
    refresh();
}

PortPicker::~PortPicker() = default;

void PortPicker::refresh() {
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    clear();
    for (const QSerialPortInfo& port : ports) {
        const std::vector<std::string> stable =
            stableNamesOf(QFile::encodeName(port.systemLocation()).toStdString());
        const QString stableName =
            stable.empty() ? QString() : QFile::decodeName(stable[0].c_str());
        // The stable name keeps the mapping through a replug that renumbers the node.
        addItem(describe(port, stableName),
                stableName.isEmpty() ? port.systemLocation() : stableName);
    }
    setPlaceholderText(ports.isEmpty() ? QString("no serial devices")
                                       : QString("choose a device (%1)").arg(ports.size()));
    setCurrentIndex(-1);
}

void PortPicker::showPopup() {
    refresh();
    QComboBox::showPopup();
}

void PortPicker::choose(int index) {
    const QString device = itemData(index).toString();
    setCurrentIndex(-1);
    if (!device.isEmpty())
        Commands.UsePortDevice(QFile::encodeName(device).toStdString());
}
