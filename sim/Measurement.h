// The instrument's read-back values, measured with noise from the heater's operating point.
#pragma once

#include <cstdint>
#include <random>

#include "sim/HeaterModel.h"

// Standard deviations of the measurement noise, before the simulator's noise scale.
struct NoiseLevels {
    double CurrentMa = 0.002;
    double VoltageV = 0.0002;
    double AcCurrentMa = 0.0005;
    double AcVoltageMv = 0.05;
};

// One set of read-backs in the units of the variable table (mA, V, mV, Ohm, mW, s).
struct Measurement {
    double HVSet = 0;
    double ISense = 0;
    double VSense = 0;
    double VSat = 0;
    double VSGnd = 0;
    double VFB2 = 0;
    double IAc = 0;
    double VAc = 0;
    double RDc = 0;
    double RAc = 0;
    double PLoad = 0;
    double PSat = 0;
    double Time = 0;
};

// What the lock-in demodulator is tuned to.
struct Demodulator {
    double GenFreqHz = 0;
    double DemodFreqHz = 0;
    double DemodBWHz = 0;

    // The demodulator sees the excitation only when its frequency lies within its bandwidth.
    bool locked() const;
};

// Measures the operating point: noise with standard deviation levels x noiseScale drawn from
// random; timeMs becomes Time.
Measurement measure(const HeaterOperatingPoint& op, const Demodulator& demodulator,
                    const NoiseLevels& levels, double noiseScale, std::mt19937& random,
                    uint32_t timeMs);
