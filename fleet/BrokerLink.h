// The station's connection to the fleet's broker: messages handed over by the cycle in a
// bounded queue and published from threads of their own, so the broker never holds the cycle.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "control/BrokerText.h"
#include "control/SessionEvent.h"
#include "fleet/FleetSettings.h"
#include "fleet/MosquittoClient.h"

struct OutgoingMessage {
    std::string Topic;
    std::string Payload;
    int Qos = 0;          // 1: the broker acknowledges it and it is sent again after a reconnect
    bool Retain = false;  // the broker keeps it for subscribers that come later
};

struct BrokerStatus {
    BrokerState State = BrokerState::Connecting;
    std::string Reason;    // why not connected, in words; empty while connected
    uint64_t Dropped = 0;  // messages dropped from the full queue since the start
    uint64_t Sent = 0;     // messages handed to the broker's connection
    uint64_t Serial = 0;   // moves with every change of State or Reason
};

// Connects at once and keeps reconnecting with back-off (1 s doubling to 30 s). The last will,
// published by the broker when the connection breaks without a goodbye, is set before the first
// connection; the ending link publishes it itself and says goodbye. libmosquitto's own thread
// moves the bytes; a worker thread of this link hands the queued messages to it while connected,
// at most kInFlightLimit not yet written or acknowledged. A message that finds the queue full
// pushes out the oldest, which is counted as dropped.
class BrokerLink {
public:
    static constexpr size_t kQueueLimit = 256;
    static constexpr int kInFlightLimit = 64;
    static constexpr std::chrono::milliseconds kGoodbyeLimit{1000};
    // A TCP connection to the broker is tried for this long before libmosquitto is given it.
    static constexpr std::chrono::milliseconds kReachLimit{10000};
    // A connection started that brings neither a connection nor a refusal in this time is
    // given up and tried again: libmosquitto can be left trying without an end.
    static constexpr std::chrono::milliseconds kAnswerLimit{20000};

    BrokerLink(const FleetSettings& settings, const std::string& clientId, OutgoingMessage will);
    // Publishes the will's message (the station goes offline) if connected, then disconnects.
    ~BrokerLink();
    BrokerLink(const BrokerLink&) = delete;
    BrokerLink& operator=(const BrokerLink&) = delete;

    // Queues the message; never waits for the network.
    void send(OutgoingMessage message);
    // The retained message that says how the station is: sent now, and again after every
    // reconnect. Never waits for the network.
    void setStatus(OutgoingMessage message);

    BrokerStatus status() const;
    // A cheap test for news: the status's Serial.
    uint64_t serial() const { return Serial.load(std::memory_order_relaxed); }
    // Waits until the state is reached, at most limit; true when it is. For tests and exits.
    bool waitForState(BrokerState state, std::chrono::milliseconds limit) const;
    // Waits until the queue is empty and all is written, at most limit; true when it is.
    bool waitUntilSent(std::chrono::milliseconds limit) const;

private:
    static void onConnect(struct mosquitto*, void* self, int code);
    static void onDisconnect(struct mosquitto*, void* self, int code);
    static void onPublish(struct mosquitto*, void* self, int messageId);
    static void onLog(struct mosquitto*, void* self, int level, const char* text);

    void work();
    // Starts a connection and libmosquitto's thread; false, with the reason told, when the
    // broker cannot be reached now.
    bool startConnecting();
    void publish(const OutgoingMessage& message, std::unique_lock<std::mutex>& guard);
    void goodbye(std::unique_lock<std::mutex>& guard, bool looping);
    // Under Lock.
    void setState(BrokerState state, std::string reason);
    bool hasWork() const;

    const FleetSettings Settings;
    const std::string Address;
    const OutgoingMessage Will;
    std::string SetUpProblem;  // TLS files or the password unusable: nothing is tried
    fleet::MosquittoHandle Client;

    mutable std::mutex Lock;
    mutable std::condition_variable Wake;
    std::deque<OutgoingMessage> Queue;
    std::optional<OutgoingMessage> PendingStatus;
    OutgoingMessage LastStatus;
    BrokerStatus Status;
    std::atomic<uint64_t> Serial{0};
    bool Connected = false;
    bool LoopEnded = false;  // libmosquitto's thread gave up after a failure it does not retry
    int InFlight = 0;
    std::string LastLogError;           // libmosquitto's last error line (OpenSSL's reason)
    std::atomic<bool> Stopping{false};  // also read by a reachability probe without the lock
    bool Answered = true;  // the broker answered (connected or refused) since the last start
    std::chrono::steady_clock::time_point AnswerDeadline;
    std::thread Worker;  // last: starts when everything above is made
};
