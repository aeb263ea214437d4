// The faults the simulator can show on its line, and how they change an outgoing line.
#pragma once

#include <cstdint>
#include <random>
#include <string>

struct FaultModes {
    // Reads everything, answers nothing and streams nothing.
    bool Silent = false;
    // Silent as above for SilentForMs, once, from SilentAfterMs after the host's first line on,
    // then answering again, as an instrument that hangs for a while mid-run; 0: never.
    uint32_t SilentAfterMs = 0;
    uint32_t SilentForMs = 0;
    // Probability that a line is not sent at all.
    double DropRate = 0;
    // Probability that a burst of random bytes (NUL among them, never CR) is mixed into a line.
    double GarbageRate = 0;
    // Probability that a line of LongLineLength characters goes out before a line.
    double LongLineRate = 0;
    uint32_t LongLineLength = 3000;
    // Ends lines with CR LF instead of CR.
    bool CrLf = false;
    // After this long open the pseudo-terminal is closed, as if the cable were pulled; 0: never.
    uint32_t UnplugAfterMs = 0;
    // After this long closed a new pseudo-terminal is opened; 0: it stays closed.
    uint32_t ReopenAfterMs = 0;
};

// The bytes that go out for one line of text (without its end) under the faults: empty when
// the line is dropped. Silence and the unplug are not handled here.
std::string faultyLine(const FaultModes& faults, std::mt19937& random, const std::string& text);
