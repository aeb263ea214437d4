// The serial port to the instrument: exclusive, raw 8-bit, reads that never wait, paced writes.
#pragma once

#include <termios.h>

#include <cstdint>
#include <memory>

#include "link/OutputDrain.h"
#include "link/PortPath.h"
#include "link/ReceiveRing.h"

// Result codes of readAvailable.
constexpr uint8_t kPortAbsent = 255;
constexpr uint8_t kDataReady = 0;
constexpr uint8_t kNothingArrived = 1;

class comport {
public:
    int Handle = -1;
    uint8_t ReceiveCell = 0;
    uint32_t TransferCount = 0;  // bytes moved by the last read or write call
    termios SavedSettings{};
    termios AppliedSettings{};
    DrainSupport Drain;
    std::unique_ptr<ReceiveRing> Ring;

    // Opens port portNo (see portDevicePath) for this program alone with the line settings;
    // on failure (missing, not a terminal, in use) portNo becomes -1 and the instance stays
    // absent. The receive ring exists either way. Parity code: 0 none, 1 odd, 2 even, 3 mark,
    // 4 space; stop-bits code 2 gives two stop bits, every other code one.
    comport(int32_t& portNo, uint32_t baudRate, uint8_t byteSize, uint32_t parity,
            uint32_t stopBits);
    // Restores the line settings found at open and releases the port.
    ~comport();
    comport(const comport&) = delete;
    comport& operator=(const comport&) = delete;

    // True when the port is open.
    bool present() const { return Handle >= 0; }
    // 255 port absent, 0 data ready in the ring, 1 nothing arrived.
    uint8_t readAvailable();
    // The oldest received byte; 0 when none is held; 255 when the port is absent.
    uint8_t readByte();
    // Sends one byte and waits until it has left the driver; does nothing on an absent port.
    void writeByte(uint8_t byte);
    // Reads what has arrived, up to 64 bytes, into the empty ring; the number of bytes read.
    uint32_t fillEmptyRing();
};
