// Timing models of serial adapters on a clock that moves only when told, for the in-memory port.
#pragma once

#include <chrono>
#include <cstdint>

// A clock for models: sleeping advances it instead of waiting, so tests and benchmarks built on
// it never sleep and see the same times on every run.
class ModelClock {
public:
    using Duration = std::chrono::nanoseconds;

    // What a sleep costs beyond the time asked: the default timer slack of a Linux thread.
    static constexpr Duration kTimerSlack = std::chrono::microseconds(50);

    Duration now() const { return Now; }
    void advance(Duration by) { Now += by; }
    // A sleep as the kernel serves it: the step plus the timer slack.
    void sleep(Duration step) { Now += step + kTimerSlack; }

private:
    Duration Now{0};
};

// One character of 8N1 at 115200 baud: ten bits, 86.8 us.
constexpr ModelClock::Duration kCharacterTime =
    std::chrono::nanoseconds(std::chrono::seconds(10)) / 115200;

// How a device reports output the host has written, and when the bytes are on the wire.
class PortTiming {
public:
    using Duration = ModelClock::Duration;

    virtual ~PortTiming() = default;
    // The host hands the driver one byte at now.
    virtual void write(Duration now) = 0;
    // What the drain's queries (TIOCOUTQ, the transmitter-empty bit) tell at now: true while
    // output is pending.
    virtual bool outputPending(Duration now) const = 0;
    // When the last byte written has left the wire.
    virtual Duration lineIdleAt() const = 0;
};

// A USB serial adapter: the driver counts a written byte in TIOCOUTQ until the USB transfer
// that carries it completes, at the end of the 1 ms frame it was written in; the adapter then
// sends it on its own UART.
class UsbSerialTiming : public PortTiming {
public:
    static constexpr Duration kFrame = std::chrono::milliseconds(1);

    void write(Duration now) override;
    bool outputPending(Duration now) const override { return now < QueueEmptyAt; }
    Duration lineIdleAt() const override { return WireIdleAt; }

private:
    Duration QueueEmptyAt{0};
    Duration WireIdleAt{0};
};

// A 16550 UART: a 16-byte transmit FIFO the driver refills from its buffer at each
// holding-register-empty interrupt, so bytes leave back to back, one character time each.
// TIOCOUTQ counts what is still in the driver's buffer, the transmitter-empty bit is set once
// FIFO and shift register are empty.
class Uart16550Timing : public PortTiming {
public:
    static constexpr int32_t kFifoSize = 16;

    void write(Duration now) override;
    bool outputPending(Duration now) const override {
        return driverQueue(now) > 0 || !transmitterEmpty(now);
    }
    Duration lineIdleAt() const override { return WireIdleAt; }

    // Bytes the driver still holds beyond the FIFO at now (TIOCOUTQ).
    int32_t driverQueue(Duration now) const;
    // True once the last byte has left the shift register (TIOCSER_TEMT).
    bool transmitterEmpty(Duration now) const { return now >= WireIdleAt; }

private:
    Duration WireIdleAt{0};
};
