// The serial devices present and the port links, as the port picker lists them; safe to read on
// any thread.
#pragma once

#include <QList>
#include <QString>
#include <string>

struct SerialPortEntry {
    QString Text;    // node, VID:PID, manufacturer, product, serial number, by-id name; for a
                     // port link its name and what it points to
    QString Device;  // what choosing it links to: the /dev/serial/by-id name, else the node, or
                     // what the port link points to; empty where it leads nowhere
    QString Node;    // the device it leads to now, links followed ("/dev/ttyUSB0", "/dev/pts/3");
                     // empty where it leads nowhere
};

// Lists the serial devices from QSerialPortInfo (listing only; the port itself is ours). Walks
// some thousands of sysfs entries, so it runs off the GUI thread.
QList<SerialPortEntry> listSerialPorts();

// The links ports/COM<n> in the folder (with a trailing "/") by number, each with what it points
// to: a serial device, the pseudo-terminal of a simulator (which QSerialPortInfo does not list),
// or nothing.
QList<SerialPortEntry> listPortLinks(const std::string& folder);

// The picker's list: the serial devices, then the links in ports/ of the program's folder.
QList<SerialPortEntry> listPortChoices();
