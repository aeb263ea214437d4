// The serial devices present, as the port picker lists them; safe to read on any thread.
#pragma once

#include <QList>
#include <QString>

struct SerialPortEntry {
    QString Text;    // node, VID:PID, manufacturer, product, serial number, by-id name
    QString Device;  // what choosing it links to: the /dev/serial/by-id name, else the node
};

// Lists the serial devices from QSerialPortInfo (listing only; the port itself is ours). Walks
// some thousands of sysfs entries, so it runs off the GUI thread.
QList<SerialPortEntry> listSerialPorts();
