// The termios settings the serial port runs with, derived from the ones found at open.
#pragma once

#include <termios.h>

#include <cstdint>

// The speed constant for a baud rate (B115200 for 115200); B0 for a rate without one.
speed_t baudConstant(uint32_t baudRate);

// The settings found, switched to raw 8-bit input and output without flow control, with reads
// that return at once (VMIN 1, VTIME 0, used with O_NONBLOCK), and with the baud rate, byte size
// (5..8), parity code (0 none, 1 odd, 2 even, 3 mark, 4 space) and stop-bits code (2 gives two
// stop bits, every other code one) put in. A baud rate without a speed constant keeps the speed
// found; a byte size or parity code out of range gives 8 bits or no parity.
termios lineSettings(const termios& found, uint32_t baudRate, uint8_t byteSize, uint32_t parity,
                     uint32_t stopBits);
