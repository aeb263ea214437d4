// An open port whose instrument counts as answering, for tests of what waits for one.
#pragma once

#include <memory>

#include "control/Controller.h"
#include "link/PortPath.h"
#include "platform/TickCount.h"
#include "tests/link/PtyDevice.h"

// The controller's port opened on a pseudo-terminal, with a line taken as received just now.
struct AnsweringLink {
    linktest::PtyDevice Instrument;

    explicit AnsweringLink(bool answering = true) {
        PortDeviceOverride = Instrument.SlavePath;
        int32_t portNo = 1;
        Controller.Port =
            std::make_unique<comport>(portNo, kBaudRate, kByteSize, kNoParity, kOneStopBit);
        Controller.OpenPortNo = portNo;
        Controller.ReplySeen = answering;
        Controller.LastReplyMs = platform::GetTickCount();
    }
};
