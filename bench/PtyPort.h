// A pseudo-terminal linked as ports/COM<n> beside the benchmark, so the real comport opens it
// and the benchmark plays the instrument on the master side.
#pragma once

#include <cstdint>
#include <string>

#include "sim/PortLink.h"
#include "sim/PseudoTerminal.h"

class PtyPort {
public:
    // Creates the pair and the link; aborts the benchmark program when the system gives none.
    explicit PtyPort(int32_t portNo);

    // Writes bytes as the instrument and returns once the port's driver holds all of them, so
    // the host's next read finds them.
    void feed(const std::string& bytes);
    // Reads and drops everything the host has written, so its writes never wait for room.
    void drainHostOutput();

private:
    PseudoTerminal Terminal;
    PortLink Link;
};

// As many reply lines as count, naming the 13 read-back variables in turn as the instrument
// sends them; about 10 characters each with the CR.
std::string readBackLines(int count);
