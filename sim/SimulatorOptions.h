// The command-line options of quorinmet-sim.
#pragma once

#include <cstdint>
#include <string>

#include "sim/FaultModes.h"
#include "sim/HeaterModel.h"

struct SimulatorOptions {
    int32_t PortNo = 1;
    // Folder that gets ports/COM<n>; empty: the executable's own folder.
    std::string Folder;
    uint32_t Seed = 1;
    // 0: run until signalled.
    uint32_t DurationMs = 0;
    FaultModes Faults;
    // The simulated heater: ambient resistance, coefficient, thermal resistance, time constant.
    HeaterParameters Heater;
    // Multiplies every measurement noise level; 0 gives exact readings.
    double NoiseScale = 1.0;
    // Fill the line to its full rate with read-back lines.
    bool Flood = false;
    // File that gets every line the host sent with its time; empty: none.
    std::string TracePath;
    bool Help = false;
    bool Version = false;
};

// The --help text.
std::string simulatorUsage();

// Reads the arguments after the program name; false with a message in error for an unknown
// option, a missing value or a value out of range.
bool parseSimulatorOptions(int argc, const char* const* argv, SimulatorOptions& options,
                           std::string& error);
