// A pseudo-terminal whose slave side stands in for the instrument's serial port.
#pragma once

#include <cstddef>
#include <string>

class PseudoTerminal {
public:
    int Master = -1;
    // The simulator's own descriptor of the slave. Held open so that the host may close and
    // reopen the port: with no slave open, the master only reports EIO and hang-up.
    int Slave = -1;
    std::string SlavePath;

    PseudoTerminal() = default;
    ~PseudoTerminal() { close(); }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    // Creates a new pair with the slave in raw mode and a non-blocking master; false (errno
    // set) when the system gives none.
    bool open();
    // Closes both sides; the slave path vanishes and whoever still has it open reads 0.
    void close();
    bool isOpen() const { return Master >= 0; }
    // Takes up to size bytes the host has written; 0 when there are none. Never waits.
    size_t read(char* buffer, size_t size);
    // Writes what the pseudo-terminal takes now and returns how many bytes that was.
    size_t write(const char* data, size_t size);
    // When nobody holds the port's lock, clears the exclusive-use flag its last user left.
    void releaseAbandonedExclusive();
};
