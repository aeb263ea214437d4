// The serial devices from QSerialPortInfo with their stable names, and the port links, in the
// picker's words.
#include "ui/SerialPortList.h"

#include <QFile>
#include <QSerialPortInfo>
#include <QStringList>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "link/PortPath.h"
#include "platform/FileLocations.h"

namespace {

// Gathers what the port picker offers from two sources: the serial devices Qt reports and the
// numbered port links in a folder. Both become entries of one shape: a line to read, the path to
// link to and the device behind it. The helpers only choose the words; the two list functions work
// out the paths, and the last function joins their lists.
const QString kSeparator = "  \u00b7  ";

// Joins only the parts the device reports, so a port without USB numbers or texts shows little
// more than its node. Numbers are padded to four hex digits: 0x403 reads 0403.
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
    return parts.join(kSeparator);
}

// What a port link leads to, in words: the device a by-id name stands for, a pseudo-terminal.
QString describeTarget(const std::string& target, const std::string& node) {
    // The caller passes an empty node when the link could not be followed to something that
    // exists.
    if (node.empty())
        return "missing";
    if (node.rfind("/dev/pts/", 0) == 0)
        return target == node ? QString("pseudo-terminal")
                              : "pseudo-terminal " + QFile::decodeName(node.c_str());
    // Empty when the link points straight at its device, since the caller already shows that path.
    return target == node ? QString() : QFile::decodeName(node.c_str());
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
                        stableName.isEmpty() ? port.systemLocation() : stableName,
                        port.systemLocation()});
    }
    return entries;
}

QList<SerialPortEntry> listPortLinks(const std::string& folder) {
    namespace fs = std::filesystem;
    QList<SerialPortEntry> entries;
    for (const NumberedPortLink& link : portLinksIn(folder)) {
        const fs::path path(link.Path);
        std::error_code error;
        const fs::path pointsTo = fs::read_symlink(path, error);
        // What cannot be read as a symbolic link gets no entry.
        if (error)
            continue;
        // The link's text may be relative, so it is joined to the link's folder; an absolute one
        // replaces the folder. Only this one step is taken, without asking the disk, so a dangling
        // link still has a target to show.
        const std::string target = (path.parent_path() / pointsTo).lexically_normal().string();
        const fs::path node = fs::canonical(path, error);
        const std::string nodeName = error ? std::string() : node.string();
        QString text = QString("ports/COM%1  \u2192  %2")
                           .arg(link.PortNo)
                           .arg(QFile::decodeName(target.c_str()));
        if (const QString what = describeTarget(target, nodeName); !what.isEmpty())
            text += kSeparator + what;
        // The one-step target, not the final node, is handed on, so a stable name is kept.
        entries.append({text, nodeName.empty() ? QString() : QFile::decodeName(target.c_str()),
                        QFile::decodeName(nodeName.c_str())});
    }
    return entries;
}

QList<SerialPortEntry> listPortChoices() {
    return listSerialPorts() + listPortLinks(platform::writableFolder());
}
