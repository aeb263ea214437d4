// Baud rate, byte size, parity and stop bits as termios flags.
#include "link/LineSettings.h"

#include <array>
#include <utility>

namespace {

// A termios speed constant need not equal its rate as a number, so each rate is paired with its
// constant here, and a rate missing from the table cannot be set.
constexpr std::array<std::pair<uint32_t, speed_t>, 30> kBaudConstants = {{
    {50, B50},           {75, B75},           {110, B110},         {134, B134},
    {150, B150},         {200, B200},         {300, B300},         {600, B600},
    {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
    {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
    {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
}};

constexpr uint8_t kMinByteSize = 5;
// Indexed by byte size minus kMinByteSize: 7 gives index 2, CS7.
constexpr std::array<tcflag_t, 4> kByteSizeFlags = {CS5, CS6, CS7, CS8};

// By parity code. Mark and space keep the parity bit fixed (CMSPAR); PARODD then picks mark.
constexpr std::array<tcflag_t, 5> kParityFlags = {0, PARENB | PARODD, PARENB,
                                                  PARENB | CMSPAR | PARODD, PARENB | CMSPAR};

constexpr uint32_t kTwoStopBits = 2;

}  // namespace

speed_t baudConstant(uint32_t baudRate) {
    for (const auto& [rate, constant] : kBaudConstants)
        if (rate == baudRate)
            return constant;
    return B0;
}

termios lineSettings(const termios& found, uint32_t baudRate, uint8_t byteSize, uint32_t parity,
                     uint32_t stopBits) {
    termios settings = found;
    cfmakeraw(&settings);
    // cfmakeraw clears IXON but not these two, so software flow control on input needs its own
    // clearing.
    settings.c_iflag &= ~(IXOFF | IXANY);
    // Cleared before the new flags are ORed in, since bits left over would mix with them: CS7 ORed
    // onto a CS8 already set would still be CS8.
    settings.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    // CLOCAL ignores the modem's carrier line, and CREAD switches the receiver on.
    settings.c_cflag |= CLOCAL | CREAD;

    const bool sizeKnown =
        byteSize >= kMinByteSize && byteSize < kMinByteSize + kByteSizeFlags.size();
    settings.c_cflag |= sizeKnown ? kByteSizeFlags[byteSize - kMinByteSize] : CS8;
    if (parity < kParityFlags.size())
        settings.c_cflag |= kParityFlags[parity];
    if (stopBits == kTwoStopBits)
        settings.c_cflag |= CSTOPB;

    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;

    const speed_t speed = baudConstant(baudRate);
    // B0 as output speed means hang up, so it must not reach cfsetospeed.
    if (speed != B0) {
        cfsetispeed(&settings, speed);
        cfsetospeed(&settings, speed);
    }
    return settings;
}
