// The serial port on POSIX termios.
#include "link/comport.h"

comport::comport(int32_t& portNo, uint32_t, uint8_t, uint32_t, uint32_t)
    : Ring(std::make_unique<ReceiveRing>()) {
    portNo = -1;
}

comport::~comport() = default;

uint8_t comport::readAvailable() { return kPortAbsent; }
uint8_t comport::readByte() { return kPortAbsent; }
void comport::writeByte(uint8_t) {}
