// The serial driver's closing wait: how long close waits for output still held.
#pragma once

// Sets the port's closing wait to none where the driver takes it (TIOCSSERIAL: UARTs and most
// usb-serial drivers); true when it did. A pseudo-terminal or a driver without the call keeps
// its own.
bool setNoClosingWait(int fd);
