// The wire trace: each line the host sent, stamped with the monotonic time of its first byte.
#pragma once

#include <cstdint>
#include <string>

#include "sim/InstrumentSimulator.h"

// An observer that appends "<microseconds> <line>" to the file at path, one line per host
// line, flushed at once so the trace survives a kill; empty (errno set) when the file
// cannot be created.
HostLineObserver openWireTrace(const std::string& path);
