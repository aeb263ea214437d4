// The serial devices from QSerialPortInfo with their stable names, in the picker's words.
#include "ui/SerialPortList.h"

#include <QFile>
#include <QSerialPortInfo>
#include <QStringList>
#include <string>
#include <vector>

#include "link/PortPath.h"

namespace {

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

QList<SerialPortEntry> listSerialPorts() {
    QList<SerialPortEntry> entries;
    for (const QSerialPortInfo& port : QSerialPortInfo::availablePorts()) {
        const std::vector<std::string> stable =
            stableNamesOf(QFile::encodeName(port.systemLocation()).toStdString());
        const QString stableName =
            stable.empty() ? QString() : QFile::decodeName(stable[0].c_str());
        // The stable name keeps the mapping through a replug that renumbers the node.
        entries.append({describe(port, stableName),
                        stableName.isEmpty() ? port.systemLocation() : stableName});
    }
    return entries;
}
