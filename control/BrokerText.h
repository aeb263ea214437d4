// The fleet broker's state in words, for the window, the command line and the log.
#pragma once

#include <string>

#include "control/SessionEvent.h"

// "connected", "connecting", "refused" or "off": the state's word for the operator.
const char* brokerStateName(BrokerState state);

// What the operator reads of the broker: its address and state ("broker.lab:1883 connected"), or
// why it is not connected, and the messages dropped.
std::string brokerText(const BrokerChanged& broker);
