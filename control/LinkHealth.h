// How the link is doing: its state and message rates from the device record's counters, and
// why it is down, in words.
#pragma once

#include <cstdint>
#include <string>

#include "link/OpenFailure.h"

enum class LinkState {
    Closed,     // no port open
    Open,       // open, nothing sent or received in the last second
    Answering,  // replies came in the last second
    Silent,     // messages went out in the last second and no reply came
};

// The state's word for the operator ("open", "answering", "silent", "closed").
const char* linkStateName(LinkState state);

// Messages sent and replies received per second, measured over whole seconds of a caller's
// clock from TxCount and RxCount. A counter that went back (a link restart rebuilds the table)
// counts from 0.
class LinkRates {
public:
    static constexpr uint32_t kWindowMs = 1000;

    // Takes the counters at nowMs; a new figure is made once a window has passed. A closed port
    // is Closed at once. A window in which nothing went either way (the watchdog holding off
    // after a restart) tells nothing new: the state stays.
    void sample(uint32_t nowMs, int32_t txCount, int32_t rxCount, bool open);

    LinkState State = LinkState::Closed;
    double SentPerSecond = 0.0;
    double RepliesPerSecond = 0.0;

private:
    bool Started = false;
    uint32_t WindowStartMs = 0;
    int32_t WindowTx = 0;
    int32_t WindowRx = 0;
};

// A link state that changes only once a new one has held for a second of the caller's clock,
// so that a message about it does not come and go; the first state is taken at once.
class SteadyLinkState {
public:
    static constexpr uint32_t kHoldMs = 1000;

    // The state seen at nowMs; gives the steady one.
    LinkState update(uint32_t nowMs, LinkState seen);

    LinkState Shown = LinkState::Closed;

private:
    bool Started = false;
    LinkState Seen = LinkState::Closed;
    uint32_t SeenSinceMs = 0;
};

// "the instrument does not answer (the watchdog restarted the link 3 times, last at 14:02:11)";
// the time of day from a DateTimeStamp.
std::string silentLinkText(int32_t restarts, uint32_t lastRestartStamp);

// Why the link is down, or empty while it is up: the reason the current port keeps for not
// being open, or silence after watchdog restarts.
std::string linkDownText(LinkState state, const PortOpenFailure& openFailure, int32_t restarts,
                         uint32_t lastRestartStamp);

// How the link is doing for every view (the status bar, the Config page), from the controller
// and the device record: one steady state, one restart count, one reason.
class LinkHealth {
public:
    // Looks at the link at nowMs of the caller's clock.
    void sample(uint32_t nowMs);

    LinkState State = LinkState::Closed;  // held steady
    LinkState Seen = LinkState::Closed;   // as measured at the last look
    double SentPerSecond = 0.0;
    double RepliesPerSecond = 0.0;
    int32_t Restarts = 0;  // the watchdog's restarts
    std::string DownText;  // why the link is down, empty while it is up

private:
    LinkRates Rates;
    SteadyLinkState Steady;
};
