// The serial port to the instrument: exclusive, raw 8-bit, reads that never wait, paced writes.
#pragma once

#include <termios.h>

#include <cstdint>
#include <memory>
#include <string>

// Result codes of readAvailable.
constexpr uint8_t kPortAbsent = 255;
constexpr uint8_t kDataReady = 0;
constexpr uint8_t kNothingArrived = 1;

// The 64-byte ring that holds received bytes until the protocol takes them.
class ReceiveRing {
public:
    static constexpr uint32_t kSize = 64;

    uint8_t* ReadPos = Storage;
    uint8_t* WritePos = Storage;
    uint8_t Empty = 1;
    uint8_t Full = 0;
    uint8_t* Start = Storage;
    uint32_t Size = kSize;
    uint8_t Storage[kSize] = {};

    ReceiveRing() = default;
    ReceiveRing(const ReceiveRing&) = delete;
    ReceiveRing& operator=(const ReceiveRing&) = delete;

    // Empties the ring.
    void reset();
    // Stores a byte behind the others; a byte pushed into a full ring is dropped.
    void push(uint8_t byte);
    // Takes the oldest byte into byte; false when the ring is empty.
    bool pop(uint8_t& byte);
    // Number of bytes held, 0..64.
    uint32_t fillLevel() const;
};

// The device that port number n names: the entry ports/COM<n> in the executable's folder when
// it exists (normally a symbolic link to /dev/ttyUSB0, a pseudo-terminal, ...), otherwise
// /dev/ttyS<n-1>; empty for a number below 1.
std::string portDevicePath(int32_t portNo);

// Same, looking for ports/COM<n> in the given folder (with a trailing "/").
std::string portDevicePath(int32_t portNo, const std::string& folder);

class comport {
public:
    int Handle = -1;
    uint8_t ReceiveCell = 0;
    uint32_t TransferCount = 0;
    termios SavedSettings{};
    termios AppliedSettings{};
    std::unique_ptr<ReceiveRing> Ring;

    // Opens port portNo exclusively with the line settings; on failure portNo becomes -1 and
    // the instance stays absent. Parity code: 0 none, 1 odd, 2 even, 3 mark, 4 space;
    // stop-bits code 2 gives two stop bits, every other code one.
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
};
