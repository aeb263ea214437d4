// Link state, rates and the reason it is down.
#include "control/LinkHealth.h"

#include "control/Controller.h"
#include "platform/CNumeric.h"
#include "platform/WrapDifference.h"
#include "records/QuorinMetDevice.h"

namespace {

constexpr uint32_t kSecondsPerDay = 86400;

// The count moved since the window began; a restart set the counter back to 0.
int32_t movedSince(int32_t start, int32_t now) {
    // After a restart that took the counter from 500 back to 12, the difference is -488, so the 12
    // counted since are taken.
    const int32_t moved = platform::wrapDifference(now, start);
    return moved < 0 ? now : moved;
}

// Takes values from 0 to 99; silentLinkText keeps to that, with hours below 24 and minutes and
// seconds below 60.
std::string twoDigits(uint32_t value) {
    return std::string(1, static_cast<char>('0' + value / 10)) +
           static_cast<char>('0' + value % 10);
}

}  // namespace

const char* linkStateName(LinkState state) {
    switch (state) {
        case LinkState::Closed:
            return "closed";
        case LinkState::Open:
            return "open";
        case LinkState::Answering:
            return "answering";
        case LinkState::Silent:
            return "silent";
    }
    return "";
}

// The first sample of an open port only sets the starting counts. Rates stay as they were until a
// full window has passed, then the next window starts from the same sample, so no message is
// counted twice.
void LinkRates::sample(uint32_t nowMs, int32_t txCount, int32_t rxCount, bool open) {
    if (!open) {
        State = LinkState::Closed;
        SentPerSecond = RepliesPerSecond = 0.0;
        // Makes the next open port start a fresh window, so counts from before the closing do not
        // enter its rates.
        Started = false;
        return;
    }
    if (!Started) {
        Started = true;
        State = LinkState::Open;
        WindowStartMs = nowMs;
        WindowTx = txCount;
        WindowRx = rxCount;
        return;
    }
    // Unsigned subtraction stays right when the millisecond clock wraps past 2^32.
    const uint32_t elapsed = nowMs - WindowStartMs;
    if (elapsed < kWindowMs)
        return;
    const int32_t sent = movedSince(WindowTx, txCount);
    const int32_t replies = movedSince(WindowRx, rxCount);
    // Divides by the time really passed, not the nominal window: 30 messages in 1200 ms are 25 per
    // second.
    SentPerSecond = sent * 1000.0 / elapsed;
    RepliesPerSecond = replies * 1000.0 / elapsed;
    if (replies > 0 || sent > 0)
        State = replies > 0 ? LinkState::Answering : LinkState::Silent;
    WindowStartMs = nowMs;
    WindowTx = txCount;
    WindowRx = rxCount;
}

// The hold time restarts whenever the seen state differs from the one seen before. Answering that
// turns Silent at 5000 ms and back at 5400 ms therefore leaves Answering shown throughout.
LinkState SteadyLinkState::update(uint32_t nowMs, LinkState seen) {
    if (!Started || seen != Seen) {
        Seen = seen;
        SeenSinceMs = nowMs;
    }
    if (!Started || nowMs - SeenSinceMs >= kHoldMs)
        Shown = seen;
    Started = true;
    return Shown;
}

std::string silentLinkText(int32_t restarts, uint32_t lastRestartStamp) {
    std::string text = "the instrument does not answer";
    if (restarts <= 0)
        return text;
    // A remainder of 50531 reads as 14:02:11.
    const uint32_t second = lastRestartStamp % kSecondsPerDay;
    return text + " (the watchdog restarted the link " + platform::integerText(restarts) +
           (restarts == 1 ? " time" : " times") + ", last at " + twoDigits(second / 3600) + ":" +
           twoDigits(second / 60 % 60) + ":" + twoDigits(second % 60) + ")";
}

std::string linkDownText(LinkState state, const PortOpenFailure& openFailure, int32_t restarts,
                         uint32_t lastRestartStamp) {
    if (state == LinkState::Closed)
        return openFailureText(openFailure);
    if (state == LinkState::Silent)
        return silentLinkText(restarts, lastRestartStamp);
    return {};
}

// Rates and Seen follow the latest measurement, while DownText is made from the held State, so the
// words and the state shown change together.
void LinkHealth::sample(uint32_t nowMs) {
    const CQuorinMetController& c = Controller;
    // A port that hung up is as good as closed from that moment.
    const bool open = c.Port && c.Port->present() && !c.Port->Gone;
    Rates.sample(nowMs, QuorinMetDevice.TxCount, QuorinMetDevice.RxCount, open);
    Seen = Rates.State;
    State = Steady.update(nowMs, Rates.State);
    SentPerSecond = Rates.SentPerSecond;
    RepliesPerSecond = Rates.RepliesPerSecond;
    Restarts = c.WatchdogRestarts;
    // The port found the reason when it tried to open; before any try there is none.
    const PortOpenFailure noTry;
    DownText = linkDownText(State, c.Port ? c.Port->OpenFailure : noTry, Restarts, c.LastRestart);
}
