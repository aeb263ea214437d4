// The state codes of the low-level and the high-level process machines.
#pragma once

#include <cstdint>

// Low-level machine. The upper four bits name the state shown to the operator, the lower ones
// number the steps within it.
constexpr int32_t kLowIdle = 0;
constexpr int32_t kLowStop = 16;
constexpr int32_t kLowAmbientSettling = 32;
constexpr int32_t kLowAmbientSettled = 33;
constexpr int32_t kLowCurrentSettling = 48;
constexpr int32_t kLowCurrentSettled = 50;
constexpr int32_t kLowMeasData = 64;
constexpr int32_t kLowMeasDataWait = 65;

// High-level machine.
constexpr int32_t kHighIdle = 0;
constexpr int32_t kHighStop = 16;
constexpr int32_t kHighStopDone = 17;
constexpr int32_t kHighAmbientRes = 80;
constexpr int32_t kHighAmbientResTake = 81;
constexpr int32_t kHighCvStart = 96;
constexpr int32_t kHighCvSample = 97;
constexpr int32_t kHighCvStep = 98;
constexpr int32_t kHighCvSettled = 99;
constexpr int32_t kHighCvWrite = 100;
constexpr int32_t kHighTransient = 112;
constexpr int32_t kHighTransientStart = 113;
constexpr int32_t kHighTransientPoint = 114;
constexpr int32_t kHighTransientEnd = 115;
