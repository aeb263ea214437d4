// The recent values of every listed variable, one row per controller cycle, in a ring of fixed
// size: the history of the trend plot, kept whether or not anything shows it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "records/QuorinMetDevice.h"

class TrendRing {
public:
    // Ten minutes of 20 ms cycles.
    static constexpr size_t kDefaultRows = 30000;

    // Room for rows samples of kMaxItems values each, allocated once.
    explicit TrendRing(size_t rows = kDefaultRows);

    // Appends a row: the time in milliseconds and the value of every listed variable, in list
    // order (kMaxItems at most). When the ring is full the oldest row goes.
    void push(uint32_t tickMs, const std::vector<float>& values);
    void clear();

    size_t capacity() const { return Times.size(); }
    // Rows held, oldest first from index 0.
    size_t size() const { return Held; }
    // Rows ever pushed; a reader remembers it to find the rows that are new since.
    uint64_t pushed() const { return Pushed; }
    // Time of row i in seconds since the first row ever pushed; 32-bit tick wraps are unfolded.
    double seconds(size_t i) const { return Times[slot(i)]; }
    // Value of the variable at list index column in row i; 0 for a variable not listed then.
    float value(size_t i, size_t column) const { return Values[slot(i) * kMaxItems + column]; }
    // Memory the ring holds.
    size_t bytes() const;

private:
    size_t slot(size_t i) const { return (First + i) % Times.size(); }

    std::vector<double> Times;
    std::vector<float> Values;
    size_t First = 0;
    size_t Held = 0;
    uint64_t Pushed = 0;
    uint32_t LastTick = 0;
    double LastSeconds = 0;
};
