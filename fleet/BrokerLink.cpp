// The station's connection to the broker: a bounded queue, a worker that feeds libmosquitto's
// thread, and the state in words.
#include "fleet/BrokerLink.h"

#include <mosquitto.h>

#include <cerrno>

#include "fleet/BrokerReach.h"

namespace {

// Both bounds serve twice: they are given to libmosquitto for the reconnects its own thread makes,
// and they bound the worker's back-off when that thread has to be started anew.
constexpr unsigned kFirstReconnectDelayS = 1;
constexpr unsigned kLongestReconnectDelayS = 30;

// Results after which libmosquitto's thread ends instead of reconnecting (its loop treats them
// as fatal): the worker starts it again after a back-off of its own.
bool endsTheLoop(int code) {
    switch (code) {
        case MOSQ_ERR_NOMEM:
        case MOSQ_ERR_PROTOCOL:
        case MOSQ_ERR_INVAL:
        case MOSQ_ERR_NOT_FOUND:
        case MOSQ_ERR_TLS:
        case MOSQ_ERR_PAYLOAD_SIZE:
        case MOSQ_ERR_NOT_SUPPORTED:
        case MOSQ_ERR_AUTH:
        case MOSQ_ERR_ACL_DENIED:
        case MOSQ_ERR_UNKNOWN:
        case MOSQ_ERR_EAI:
        case MOSQ_ERR_PROXY:
            return true;
        // The other results, such as a lost connection, are left to libmosquitto's thread, which
        // reconnects by itself; starting it again here would compete with that.
        default:
            return false;
    }
}

}  // namespace

BrokerLink::BrokerLink(const FleetSettings& settings, const std::string& clientId,
                       OutgoingMessage will)
    : Settings(settings), Address(brokerAddress(settings)), Will(std::move(will)) {
    // The callbacks are static and get this link back through their self pointer, which is why
    // this is handed over.
    Client = fleet::makeMosquittoClient(clientId, Settings, this, SetUpProblem);
    if (Client) {
        // The will travels in the MQTT connect packet, so it has to be set before the first
        // connection is started.
        mosquitto_will_set(Client.get(), Will.Topic.c_str(), static_cast<int>(Will.Payload.size()),
                           Will.Payload.data(), Will.Qos, Will.Retain);
        mosquitto_reconnect_delay_set(Client.get(), kFirstReconnectDelayS, kLongestReconnectDelayS,
                                      true);
        mosquitto_connect_callback_set(Client.get(), &BrokerLink::onConnect);
        mosquitto_disconnect_callback_set(Client.get(), &BrokerLink::onDisconnect);
        mosquitto_publish_callback_set(Client.get(), &BrokerLink::onPublish);
        mosquitto_log_callback_set(Client.get(), &BrokerLink::onLog);
        Status.Reason = "connecting to the broker at " + Address;
    } else {
        Status.State = BrokerState::Refused;
        Status.Reason = SetUpProblem;
    }
    // Last, because the worker reads Client and Status at once; until here a single thread touches
    // them and no lock is needed.
    Worker = std::thread([this] { work(); });
}

BrokerLink::~BrokerLink() {
    {
        // Stopping is atomic, yet it is set under Lock: otherwise the worker could test its wait
        // condition, miss the notification and sleep on.
        const std::lock_guard<std::mutex> guard(Lock);
        Stopping = true;
    }
    Wake.notify_all();
    // The join lasts until the worker has left its loop and gone through goodbye, so no callback
    // can reach a destroyed link.
    Worker.join();
}

void BrokerLink::send(OutgoingMessage message) {
    {
        const std::lock_guard<std::mutex> guard(Lock);
        // With 256 messages waiting, the next one removes the front, raises Dropped by one and
        // leaves the size at 256. The caller is not told except through the status.
        if (Queue.size() >= kQueueLimit) {
            Queue.pop_front();
            ++Status.Dropped;
        }
        Queue.push_back(std::move(message));
    }
    Wake.notify_all();
}

void BrokerLink::setStatus(OutgoingMessage message) {
    {
        const std::lock_guard<std::mutex> guard(Lock);
        // Two copies with different lives: PendingStatus is used up by one publishing, LastStatus
        // stays so that onConnect can queue it again. A second call before the worker wakes
        // replaces the pending one, so just the newer goes out.
        LastStatus = message;
        PendingStatus = std::move(message);
    }
    Wake.notify_all();
}

BrokerStatus BrokerLink::status() const {
    const std::lock_guard<std::mutex> guard(Lock);
    return Status;
}

bool BrokerLink::waitForState(BrokerState state, std::chrono::milliseconds limit) const {
    std::unique_lock<std::mutex> guard(Lock);
    return Wake.wait_for(guard, limit, [this, state] { return Status.State == state; });
}

bool BrokerLink::waitUntilSent(std::chrono::milliseconds limit) const {
    std::unique_lock<std::mutex> guard(Lock);
    // The worker takes a message out of the queue and counts it in InFlight without releasing Lock
    // between, so this test cannot fall into a gap where a message is in neither.
    return Wake.wait_for(guard, limit,
                         [this] { return Queue.empty() && !PendingStatus && InFlight == 0; });
}

void BrokerLink::onConnect(struct mosquitto*, void* self, int code) {
    auto& link = *static_cast<BrokerLink*>(self);
    {
        const std::lock_guard<std::mutex> guard(link.Lock);
        link.Answered = true;
        if (code == 0) {
            link.Connected = true;
            // Counts left from the broken connection would otherwise use up the in-flight limit on
            // the new one.
            link.InFlight = 0;
            link.LastLogError.clear();
            // A broker that restarted lost what it retained; a new connection says it again.
            link.PendingStatus = link.LastStatus;
            link.setState(BrokerState::Connected, {});
        } else {
            link.setState(BrokerState::Refused,
                          "the broker at " + link.Address +
                              " refused the connection: " + fleet::connectRefusal(code));
        }
    }
    link.Wake.notify_all();
}

void BrokerLink::onDisconnect(struct mosquitto*, void* self, int code) {
    auto& link = *static_cast<BrokerLink*>(self);
    {
        const std::lock_guard<std::mutex> guard(link.Lock);
        link.Connected = false;
        // A break also counts as an answer: it ends the worker's wait for AnswerDeadline.
        link.Answered = true;
        if (endsTheLoop(code))
            link.LoopEnded = true;
        // A refusal is usually followed by a disconnect; the more exact reason set by onConnect or
        // onLog must not be overwritten by it. While stopping, the break is expected and not
        // reported.
        if (!link.Stopping && link.Status.State != BrokerState::Refused) {
            std::string why = link.LastLogError.empty() ? fleet::mosquittoFailure(code, errno)
                                                        : link.LastLogError;
            const BrokerState state =
                code == MOSQ_ERR_TLS ? BrokerState::Refused : BrokerState::Connecting;
            link.setState(state, "the connection to the broker at " + link.Address + " broke (" +
                                     why + "); trying again");
        }
    }
    link.Wake.notify_all();
}

void BrokerLink::onPublish(struct mosquitto*, void* self, int) {
    auto& link = *static_cast<BrokerLink*>(self);
    {
        const std::lock_guard<std::mutex> guard(link.Lock);
        // A message sent again after a reconnect is acknowledged once more.
        if (link.InFlight > 0)
            --link.InFlight;
    }
    link.Wake.notify_all();
}

void BrokerLink::onLog(struct mosquitto*, void* self, int level, const char* text) {
    auto& link = *static_cast<BrokerLink*>(self);
    {
        const std::lock_guard<std::mutex> guard(link.Lock);
        if (!fleet::keepFirstError(level, text, link.LastLogError))
            return;
        // A TLS handshake that failed ends libmosquitto's thread without a callback.
        if (const std::string failed = fleet::handshakeFailure(link.Address, link.LastLogError);
            !link.Connected && !failed.empty()) {
            link.LoopEnded = true;
            link.setState(BrokerState::Refused, failed + "; trying again");
        }
    }
    link.Wake.notify_all();
}

void BrokerLink::setState(BrokerState state, std::string reason) {
    // An unchanged state and reason leave Serial alone, so a broker that stays unreachable for the
    // same reason gives no news at each attempt.
    if (Status.State == state && Status.Reason == reason)
        return;
    Status.State = state;
    Status.Reason = std::move(reason);
    // fetch_add returns the value before the addition, hence the + 1: the first change stores 1 in
    // both places. Relaxed order is enough, since a reader fetches the status itself under Lock.
    Status.Serial = Serial.fetch_add(1, std::memory_order_relaxed) + 1;
}

bool BrokerLink::hasWork() const {
    // The condition of the worker's waits, tested under Lock. A full window is no work: at 64 in
    // flight the worker sleeps until onPublish brings the count to 63. A pending status does not
    // wait for the window.
    return Stopping || LoopEnded ||
           (Connected && (PendingStatus || (!Queue.empty() && InFlight < kInFlightLimit)));
}

// Called without Lock, since the probe may take seconds and send and status must not wait for it.
// True means that libmosquitto's thread runs, not that the broker has accepted.
bool BrokerLink::startConnecting() {
    {
        const std::lock_guard<std::mutex> guard(Lock);
        LastLogError.clear();
    }
    // The host's name is looked up and the broker tried here, on this thread: a slow resolver
    // or an address that does not answer holds no cycle. Only a broker that takes a connection
    // is given to libmosquitto (see fleet/BrokerReach.h).
    std::string problem = brokerReachProblem(Settings.Host, Settings.Port, kReachLimit, Stopping);
    if (problem.empty()) {
        const int code = mosquitto_connect_async(Client.get(), Settings.Host.c_str(), Settings.Port,
                                                 Settings.KeepAliveS);
        // Saved at once, before another call can change errno.
        const int error = errno;
        // libmosquitto's thread reconnects a connection that broke, but not one that never was.
        if (code == MOSQ_ERR_SUCCESS && mosquitto_loop_start(Client.get()) == MOSQ_ERR_SUCCESS) {
            const std::lock_guard<std::mutex> guard(Lock);
            Answered = false;
            AnswerDeadline = std::chrono::steady_clock::now() + kAnswerLimit;
            return true;
        }
        problem = fleet::mosquittoFailure(code, error);
    }
    const std::lock_guard<std::mutex> guard(Lock);
    setState(BrokerState::Connecting,
             fleet::unreachableBroker(Address, problem) + "; trying again");
    return false;
}

void BrokerLink::publish(const OutgoingMessage& message, std::unique_lock<std::mutex>& guard) {
    // Counted before the call, because onPublish may run on libmosquitto's thread before
    // mosquitto_publish returns. Lock is released for the call since callbacks take it, and it is
    // held again on return; callers must test their conditions anew.
    ++InFlight;
    guard.unlock();
    const int code = mosquitto_publish(Client.get(), nullptr, message.Topic.c_str(),
                                       static_cast<int>(message.Payload.size()),
                                       message.Payload.data(), message.Qos, message.Retain);
    guard.lock();
    if (code != MOSQ_ERR_SUCCESS) {
        // Lost between the test and the publishing: the broken connection is told by its
        // callback; the message counts as dropped.
        if (InFlight > 0)
            --InFlight;
        ++Status.Dropped;
        return;
    }
    ++Status.Sent;
}

void BrokerLink::goodbye(std::unique_lock<std::mutex>& guard, bool looping) {
    if (!looping)
        return;
    if (Connected) {
        // After an orderly disconnect the broker discards the will, so its message is published
        // here. The wait ends when all is acknowledged, when the connection breaks or after 1 s.
        // What is still in Queue is not sent.
        publish(Will, guard);
        Wake.wait_for(guard, kGoodbyeLimit, [this] { return InFlight == 0 || !Connected; });
    }
    // mosquitto_loop_stop joins the network thread, whose callbacks need Lock; holding it here
    // would deadlock.
    guard.unlock();
    mosquitto_disconnect(Client.get());
    mosquitto_loop_stop(Client.get(), false);
    guard.lock();
}

void BrokerLink::work() {
    std::unique_lock<std::mutex> guard(Lock);
    // Without a client the state stays Refused with the set-up problem, and messages just collect
    // in the bounded queue.
    if (!Client)
        return;
    bool looping = false;
    std::chrono::seconds backOff{kFirstReconnectDelayS};
    const auto waitToRetry = [&] {
        // Only Stopping cuts the wait short; a notification from send or a callback leaves it
        // waiting. The delays run 1, 2, 4, 8, 16 and then 30 s, as 32 is capped.
        Wake.wait_for(guard, backOff, [this] { return Stopping.load(); });
        backOff = std::min(backOff * 2, std::chrono::seconds{kLongestReconnectDelayS});
    };
    // Lock is held throughout the loop except in the waits and around calls into libmosquitto.
    // Each branch ends in continue, so every decision is made on fresh state.
    while (!Stopping) {
        if (!looping) {
            guard.unlock();
            looping = startConnecting();
            guard.lock();
            if (!looping)
                waitToRetry();
            continue;
        }
        if (LoopEnded) {
            waitToRetry();
            LoopEnded = false;
            guard.unlock();
            // Whether or not its thread still runs: the disconnect makes it end.
            mosquitto_disconnect(Client.get());
            mosquitto_loop_stop(Client.get(), false);
            guard.lock();
            // With the old thread joined, the next round probes the broker and starts a new
            // thread.
            looping = false;
            continue;
        }
        if (Connected) {
            // Only a connection that was accepted resets the back-off; a reachable broker that
            // keeps refusing is still tried more and more slowly.
            backOff = std::chrono::seconds{kFirstReconnectDelayS};
            if (PendingStatus) {
                // Moved into a local because publish releases Lock, and setStatus may then fill
                // PendingStatus again. The status goes before the queued messages.
                const OutgoingMessage status = std::move(*PendingStatus);
                PendingStatus.reset();
                publish(status, guard);
                continue;
            }
            if (!Queue.empty() && InFlight < kInFlightLimit) {
                const OutgoingMessage message = std::move(Queue.front());
                Queue.pop_front();
                publish(message, guard);
                continue;
            }
        }
        Wake.notify_all();  // for waitUntilSent
        if (!Answered) {
            // False means that the deadline passed with neither an answer nor work. Setting
            // LoopEnded sends the next round through the restart above, which stops the silent
            // attempt.
            if (!Wake.wait_until(guard, AnswerDeadline, [this] { return hasWork() || Answered; })) {
                LoopEnded = true;
                setState(BrokerState::Connecting,
                         "the broker at " + Address + " did not answer within " +
                             std::to_string(kAnswerLimit.count() / 1000) + " s; trying again");
            }
            continue;
        }
        Wake.wait(guard, [this] { return hasWork(); });
    }
    goodbye(guard, looping);
}
