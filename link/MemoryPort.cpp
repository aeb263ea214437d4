// The in-memory serial port.
#include "link/MemoryPort.h"

#include <utility>

#include "link/OutputDrain.h"

// Bytes from instrumentSends queue in Received until readByte takes them in order, while written
// bytes gather in Sent until takeSent empties it.
uint8_t MemoryPort::readAvailable() {
    if (!present())
        return kPortAbsent;
    return Received.empty() ? kNothingArrived : kDataReady;
}

uint8_t MemoryPort::readByte() {
    if (!present())
        return kPortAbsent;
    // 0 can also be a real byte; only readAvailable tells the two apart.
    if (Received.empty())
        return 0;
    const uint8_t byte = Received.front();
    Received.pop_front();
    return byte;
}

bool MemoryPort::writeByte(uint8_t byte) {
    if (!present())
        return false;
    Sent.push_back(static_cast<char>(byte));
    // The write is entered at the current model time first, so that the wait below sees its output
    // as pending.
    Timing->write(Clock->now());
    waitWhilePending(*Clock, [this] { return Timing->outputPending(Clock->now()); });
    return true;
}

void MemoryPort::instrumentSends(std::string_view bytes) {
    Received.insert(Received.end(), bytes.begin(), bytes.end());
}

std::string MemoryPort::takeSent() {
    return std::exchange(Sent, {});
}
