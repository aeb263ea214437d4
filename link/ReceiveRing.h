// The 64-byte ring that holds received bytes until the protocol takes them.
#pragma once

#include <cstdint>

// All 64 cells are usable: ReadPos equals WritePos both when empty and when full, and the two
// flags tell which.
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
    // Takes the oldest byte into byte; false (byte untouched) when the ring is empty.
    bool pop(uint8_t& byte);
    // Number of bytes held, 0..64.
    uint32_t fillLevel() const;
};
