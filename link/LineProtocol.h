// The text-line protocol: building messages and matching reply lines (no I/O).
#pragma once

#include <string>

#include "model/QuorinMetDataItem.h"

enum class MessageKind { Query, Write };

// The measurement data request; it names no variable.
constexpr const char* kMeasDataRequest = "MeasData?\r";

// The message for a variable: "Name?\r" or "Name=<raw>\r". Refreshes ValueRaw from Value first.
std::string buildMessage(CQuorinMetDataItem& item, MessageKind kind);

// 1 when the line carries this variable's value, which has then been taken over; else 0.
int matchReply(CQuorinMetDataItem& item, const char* line);
