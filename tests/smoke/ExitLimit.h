// How long a test waits for a program it started to exit after a signal or the end of its run.
#pragma once

#include <chrono>

constexpr std::chrono::seconds kExitLimit{20};
