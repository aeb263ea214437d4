// A serial port in memory for the polling engine's tests and benchmarks, timed by a model.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "link/PortTiming.h"
#include "link/SerialPort.h"

// The instrument's bytes are handed in and the host's bytes collected. A write waits as the
// real port does (asking the driver every 50 us for at most 1 ms), but on the model clock: the
// clock advances by the waits, so nothing sleeps.
class MemoryPort : public SerialPort {
public:
    // An open port on clock and timing, which must outlive it.
    MemoryPort(ModelClock& clock, PortTiming& timing) : Clock(&clock), Timing(&timing) {}
    // An absent port: nothing arrives, nothing is sent.
    MemoryPort() = default;

    bool present() const override { return Timing != nullptr; }
    uint8_t readAvailable() override;
    uint8_t readByte() override;
    bool writeByte(uint8_t byte) override;

    // Bytes the instrument sends; the host can read them at once.
    void instrumentSends(std::string_view bytes);
    // The bytes the host has written since the last call.
    std::string takeSent();
    // Received bytes the host has not read yet.
    size_t waiting() const { return Received.size(); }

private:
    ModelClock* Clock = nullptr;
    PortTiming* Timing = nullptr;
    std::deque<uint8_t> Received;
    std::string Sent;
};
