// The serial port to the instrument: exclusive, raw 8-bit, reads that never wait, paced writes.
#pragma once

#include <termios.h>

#include <cstdint>
#include <memory>

#include "link/OpenFailure.h"
#include "link/OutputDrain.h"
#include "link/PortPath.h"
#include "link/ReceiveRing.h"
#include "link/SerialPort.h"

class comport : public SerialPort {
public:
    int Handle = -1;
    uint8_t ReceiveCell = 0;
    uint32_t TransferCount = 0;  // bytes moved by the last read or write call
    termios SavedSettings{};
    termios AppliedSettings{};
    DrainSupport Drain;
    std::unique_ptr<ReceiveRing> Ring;
    // Why the port is not open (Opened while it is), for the link diagnostics and the operator.
    PortOpenFailure OpenFailure;
    // Set once the device has hung up or gone (a read or write error such as EIO, end of file,
    // a hang-up, the device node removed): the controller restarts the link at its next tick.
    bool Gone = false;

    // Opens port portNo (see portDevicePath) for this program alone with the line settings;
    // on failure (missing, not a terminal, in use, held by another program, the system console
    // or a session's terminal) portNo becomes -1, the instance stays absent and OpenFailure
    // tells why. The receive ring exists either way. Parity code: 0 none, 1 odd, 2 even, 3 mark,
    // 4 space; stop-bits code 2 gives two stop bits, every other code one.
    comport(int32_t& portNo, uint32_t baudRate, uint8_t byteSize, uint32_t parity,
            uint32_t stopBits);
    // Restores the line settings found at open and releases the port.
    ~comport() override;
    comport(const comport&) = delete;
    comport& operator=(const comport&) = delete;

    bool present() const override { return Handle >= 0; }
    // Data ready means held in the ring; an empty ring is first filled from the driver.
    uint8_t readAvailable() override;
    uint8_t readByte() override;
    // Does nothing on an absent port; TransferCount tells whether the byte was taken.
    bool writeByte(uint8_t byte) override;
    // Reads what has arrived, up to 64 bytes, into the empty ring; the number of bytes read.
    uint32_t fillEmptyRing();
};
