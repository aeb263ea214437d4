// The simulated instrument on a pseudo-terminal, driven by a clock the caller passes in.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <random>
#include <string>

#include "sim/FaultModes.h"
#include "sim/HeaterModel.h"
#include "sim/InstrumentRegisters.h"
#include "sim/Measurement.h"
#include "sim/PseudoTerminal.h"

// One block of the eight transient variables goes out this often while streaming.
constexpr uint32_t kStreamBlockIntervalMs = 50;
// What a 115200-baud line carries with 8N1 framing: ten bit times per byte.
constexpr uint32_t kLineBytesPerSecond = 115200 / 10;

// Told of each complete line the host sent, with the monotonic time in microseconds at which
// its first byte was read.
using HostLineObserver = std::function<void(const std::string& line, uint64_t firstByteUs)>;

class InstrumentSimulator {
public:
    FaultModes Faults;
    HeaterModel Heater;
    NoiseLevels Noise;
    // Multiplies every noise level; 0 gives exact readings.
    double NoiseScale = 1.0;
    std::mt19937 Random{1};
    InstrumentRegisters Registers;
    PseudoTerminal Terminal;
    // The last KeepLines complete lines the host sent, oldest first: the wire as tests see it.
    size_t KeepLines = 0;
    std::deque<std::string> ReceivedLines;
    // Fills the line to its full rate with read-back lines, besides the answers.
    bool Flood = false;
    // Empty: no trace, and the clock is not read.
    HostLineObserver OnHostLine;

    // Creates the pseudo-terminal; false (errno set) when the system gives none.
    bool open();
    // The slave's path, which a host opens as the serial port; empty while unplugged.
    const std::string& slavePath() const { return Terminal.SlavePath; }
    // The master's descriptor to wait on for input; -1 while unplugged.
    int pollDescriptor() const { return Terminal.Master; }
    // True while a measurement data stream runs.
    bool streaming() const { return Streaming; }
    // True while answers wait for room in the pseudo-terminal.
    bool outputPending() const { return !Output.empty(); }
    // Complete lines taken in from the host so far.
    uint32_t linesReceived() const { return LinesReceived; }

    // Does everything that is due at nowMs without waiting: unplug and reopen, the heater up
    // to nowMs, the stream blocks due until then, the host's complete lines and their answers.
    void service(uint32_t nowMs);

private:
    std::optional<uint32_t> ModelMs;
    std::optional<uint32_t> OpenedMs;
    std::optional<uint32_t> UnpluggedMs;
    std::optional<uint32_t> LastProbeMs;
    // Time counts from here: the last measurement data request, or the first service.
    uint32_t TimeZeroMs = 0;
    bool Streaming = false;
    uint32_t StreamDurationMs = 0;
    // Offset from TimeZeroMs of the next stream block.
    uint32_t NextBlockMs = 0;
    uint32_t LinesReceived = 0;
    // The host's first line since the start: the silent period counts from it, once.
    std::optional<uint32_t> FirstLineMs;
    bool SilencePassed = false;
    // Nothing goes out: the silent fault, or the silent period as of the last service.
    bool Silent = false;
    // The flood runs from the host's first line on; LineBytes counts every line sent since,
    // before faults.
    std::optional<uint32_t> FloodStartMs;
    uint64_t LineBytes = 0;
    size_t NextFloodVariable = 0;
    std::optional<uint64_t> LineStartUs;
    std::string Input;
    std::string Output;

    void serviceLine(uint32_t nowMs);
    void updateSilence(uint32_t nowMs);
    void advanceTo(uint32_t nowMs);
    void advanceModelTo(uint32_t ms);
    void receive(uint32_t nowMs);
    void answer(const std::string& line, uint32_t nowMs);
    void startStream(uint32_t nowMs);
    void sendBlock(uint32_t blockMs);
    void sendFlood(uint32_t nowMs);
    void sendVariable(int index, const Measurement& measurement);
    void sendLine(const std::string& text);
    void flushOutput();
    HeaterDrive drive() const;
    Measurement measureAt(uint32_t ms);
};
