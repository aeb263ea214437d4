// For the documentation's screenshots: the in-process simulator served on the event loop behind
// the port number the settings name, as the real window meets an instrument.
#pragma once

#include <QTimer>
#include <cstdio>

#include "platform/ExecutablePath.h"
#include "platform/TickCount.h"
#include "records/Settings.h"
#include "sim/InstrumentSimulator.h"
#include "sim/PortLink.h"
#include "store/SettingsFile.h"

class SimulatedInstrument {
public:
    static constexpr int kPortNo = 1;
    static constexpr int kServiceMs = 2;

    // Reads the settings file, points its port number at the simulator and serves it every
    // 2 ms; false, with a line on stderr, when its port cannot be opened.
    bool open() {
        OpenSettingsFile();
        Settings.ComPortNo = kPortNo;
        Settings.AddRecordDateTime = 0;
        if (!Simulator.open() || !Link.pointTo(Simulator.slavePath())) {
            std::fprintf(stderr, "cannot open the simulator's port\n");
            return false;
        }
        QObject::connect(&Service, &QTimer::timeout,
                         [this] { Simulator.service(platform::GetTickCount()); });
        Service.start(kServiceMs);
        return true;
    }

private:
    InstrumentSimulator Simulator;
    PortLink Link{platform::executableDir(), kPortNo};
    QTimer Service;
};
