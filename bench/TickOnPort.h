// One controller tick over the default table on a pseudo-terminal port, measured.
#pragma once

#include <benchmark/benchmark.h>

// 115200 baud carry 11520 bytes/s: about 1000 lines of 11.5 characters, 20 per 20 ms tick.
constexpr int kLinesPerTick = 20;

// Times Tick() while the instrument sends linesPerTick reply lines before each one.
void tickOnPort(benchmark::State& state, int linesPerTick);
