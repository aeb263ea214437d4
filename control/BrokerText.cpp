// The fleet broker's state in words.
#include "control/BrokerText.h"

// Words a broker event for the operator: a given reason replaces address and state, and a nonzero
// dropped count follows either.
const char* brokerStateName(BrokerState state) {
    switch (state) {
        case BrokerState::Off:
            return "off";
        case BrokerState::Connecting:
            return "connecting";
        case BrokerState::Connected:
            return "connected";
        case BrokerState::Refused:
            return "refused";
    }
    // Reached only when no case matches; brokerText then shows the address and a trailing space.
    return "";
}

std::string brokerText(const BrokerChanged& broker) {
    std::string text =
        broker.Reason.empty() ? broker.Broker + " " + brokerStateName(broker.State) : broker.Reason;
    if (broker.Dropped > 0)
        text += "; " + std::to_string(broker.Dropped) + " message(s) dropped";
    return text;
}
