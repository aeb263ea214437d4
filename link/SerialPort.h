// What the polling engine needs of a serial port: the real one (comport) and the in-memory one.
#pragma once

#include <cstdint>

// Result codes of readAvailable.
constexpr uint8_t kPortAbsent = 255;
constexpr uint8_t kDataReady = 0;
constexpr uint8_t kNothingArrived = 1;

class SerialPort {
public:
    virtual ~SerialPort() = default;

    // True when the port is open.
    virtual bool present() const = 0;
    // 255 port absent, 0 data ready, 1 nothing arrived. Never waits.
    virtual uint8_t readAvailable() = 0;
    // The oldest received byte; 0 when none is held; 255 when the port is absent.
    virtual uint8_t readByte() = 0;
    // Sends one byte and waits until it has left the driver; true when the byte was taken,
    // false when the port is absent or refused it.
    virtual bool writeByte(uint8_t byte) = 0;
};
