// The watcher's subscription to every station's messages.
#include "fleet/FleetWatch.h"

#include <mosquitto.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "fleet/BrokerReach.h"
#include "fleet/FleetMessages.h"

namespace {

// The + stands for exactly one level, the station, and the # for whatever follows it.
constexpr const char* kEveryStation = "quorinmet/+/#";

}  // namespace

// Blocks until the login is answered, fails or times out. Messages can reach the receiver on the
// other thread before this returns, so whatever the receiver uses must be ready beforehand.
FleetWatch::FleetWatch(const FleetSettings& settings, Receiver receiver)
    : Receive(std::move(receiver)) {
    Client = fleet::makeMosquittoClient("quorinmet-watch-" + std::to_string(getpid()), settings,
                                        this, Problem);
    if (!Client)
        return;
    // The callbacks are set before connecting so that the first error line and the login's answer
    // are not missed.
    mosquitto_connect_callback_set(Client.get(), &FleetWatch::onConnect);
    mosquitto_message_callback_set(Client.get(), &FleetWatch::onMessage);
    mosquitto_log_callback_set(Client.get(), &FleetWatch::onLog);
    const std::string address = brokerAddress(settings);
    // A host that does not answer would hold libmosquitto's connection for minutes.
    const std::atomic<bool> never{false};
    if (const std::string unreachable =
            brokerReachProblem(settings.Host, settings.Port, kAnswerLimit, never);
        !unreachable.empty()) {
        Problem = fleet::unreachableBroker(address, unreachable);
        return;
    }
    const int code =
        mosquitto_connect(Client.get(), settings.Host.c_str(), settings.Port, settings.KeepAliveS);
    // Saved at once, because later calls may overwrite errno.
    const int error = errno;
    // Must not be taken before mosquitto_connect: that may log on this very thread, and onLog
    // would then wait for a lock its own caller holds.
    std::unique_lock<std::mutex> guard(Lock);
    // The handshake may fail within the connection itself or after it: its reason is in the log.
    const auto failedHandshake = [this, &address] {
        // Reads LogError, which onLog writes, so it may be called only with Lock held; wait_for
        // holds it while testing the condition.
        return fleet::handshakeFailure(address, LogError);
    };
    if (code != MOSQ_ERR_SUCCESS) {
        Problem = failedHandshake();
        if (Problem.empty())
            Problem = fleet::unreachableBroker(address, fleet::mosquittoFailure(code, error));
        return;
    }
    // Released so that the library is not called with the lock held. An answer that arrives in
    // between is not lost, since wait_for tests its condition before sleeping.
    guard.unlock();
    Looping = mosquitto_loop_start(Client.get()) == MOSQ_ERR_SUCCESS;
    guard.lock();
    // An answer of 0 leaves Problem empty, which is what callers take as success. A login answer
    // counts before a logged handshake error when both are there.
    if (!Answered.wait_for(guard, kAnswerLimit,
                           [&] { return Answer.has_value() || !failedHandshake().empty(); }))
        Problem = "the broker at " + address + " did not answer the login";
    else if (!Answer)
        Problem = failedHandshake();
    else if (*Answer != 0)
        Problem = "the broker at " + address +
                  " refused the connection: " + fleet::connectRefusal(*Answer);
}

FleetWatch::~FleetWatch() {
    if (!Looping)
        return;
    // The order matters: an unforced loop_stop waits for the thread to finish, and it is the
    // disconnect that lets it finish.
    mosquitto_disconnect(Client.get());
    mosquitto_loop_stop(Client.get(), false);
}

void FleetWatch::onConnect(struct mosquitto* client, void* self, int code) {
    // Subscribing here rather than once in the constructor restores the subscription after each
    // reconnect; the client is made with a clean session, so the broker keeps none.
    if (code == 0)
        mosquitto_subscribe(client, nullptr, kEveryStation, kQosAcknowledged);
    auto& watch = *static_cast<FleetWatch*>(self);
    {
        const std::lock_guard<std::mutex> guard(watch.Lock);
        // Later reconnects call this too, but only the first answer decides the constructor's
        // result.
        if (!watch.Answer)
            watch.Answer = code;
    }
    watch.Answered.notify_all();
}

void FleetWatch::onLog(struct mosquitto*, void* self, int level, const char* text) {
    auto& watch = *static_cast<FleetWatch*>(self);
    {
        const std::lock_guard<std::mutex> guard(watch.Lock);
        // Only the line that was kept can change what the constructor waits for, so the others
        // wake nobody.
        if (!fleet::keepFirstError(level, text, watch.LogError))
            return;
    }
    watch.Answered.notify_all();
}

void FleetWatch::onMessage(struct mosquitto*, void* self, const struct mosquitto_message* message) {
    if (message == nullptr || message->topic == nullptr)
        return;
    const auto& watch = *static_cast<const FleetWatch*>(self);
    // An empty message has a null payload and becomes an empty view. The bytes belong to
    // libmosquitto and last only for this call, so a receiver must copy what it wants to keep.
    const std::string_view payload(static_cast<const char*>(message->payload),
                                   message->payload == nullptr ? 0 : message->payloadlen);
    watch.Receive(message->topic, payload);
}
