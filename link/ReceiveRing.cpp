// The receive ring of the serial port.
#include "link/ReceiveRing.h"

namespace {

// The cell after cell, wrapping to the first after the last.
uint8_t* nextCell(const ReceiveRing& ring, uint8_t* cell) {
    ++cell;
    return cell == ring.Start + ring.Size ? ring.Start : cell;
}

}  // namespace

// The bytes in Storage keep their old contents; the positions and flags alone decide what counts
// as held.
void ReceiveRing::reset() {
    Start = Storage;
    ReadPos = Start;
    WritePos = Start;
    Size = kSize;
    Empty = 1;
    Full = 0;
}

void ReceiveRing::push(uint8_t byte) {
    if (Full != 0)
        return;
    *WritePos = byte;
    WritePos = nextCell(*this, WritePos);
    Empty = 0;
    // A byte has just gone in, so meeting ReadPos here can only mean the last free cell was used.
    if (WritePos == ReadPos)
        Full = 1;
}

bool ReceiveRing::pop(uint8_t& byte) {
    if (Empty != 0)
        return false;
    byte = *ReadPos;
    ReadPos = nextCell(*this, ReadPos);
    Full = 0;
    if (ReadPos == WritePos)
        Empty = 1;
    return true;
}

uint32_t ReceiveRing::fillLevel() const {
    if (Empty != 0)
        return 0;
    if (Full != 0)
        return Size;
    // With neither flag set the positions differ. ReadPos at cell 60 and WritePos at cell 4 give
    // -56, plus 64 makes 8 bytes.
    const auto difference = WritePos - ReadPos;
    return static_cast<uint32_t>(difference < 0 ? difference + Size : difference);
}
