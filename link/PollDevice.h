// The polling engine: takes in every received line and sends at most one message per run.
#pragma once

#include <cstdint>
#include <string>

#include "link/SerialPort.h"
#include "records/QuorinMetDevice.h"

// One run of the engine over the device record, talking through port. A byte the port could not
// write ends the message there. A message whose bytes the port all took is announced to
// LinkLines once its last byte has left.
void pollDevice(CQuorinMetDevice& device, SerialPort& port);

// Takes one received character into RxLine; a CR ends the line, announces it to LinkLines and
// evaluates it.
void receiveChar(CQuorinMetDevice& device, uint8_t character);

// Offers a complete line to every variable in step with the instrument, in list order, and
// counts it in RxCount.
void evaluateLine(CQuorinMetDevice& device, const char* line);

// Chooses this run's message (pending write, measurement data request or poll query), moves
// the cursors, flags and counters as if it were sent, and returns its characters: empty when
// nothing goes out, including a write of a variable with Control 0.
std::string chooseMessage(CQuorinMetDevice& device);
