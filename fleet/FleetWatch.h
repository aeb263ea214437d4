// A watcher's connection to the fleet's broker: subscribed to every station's messages, each
// handed to the receiver on libmosquitto's thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "fleet/FleetSettings.h"
#include "fleet/MosquittoClient.h"

class FleetWatch {
public:
    using Receiver = std::function<void(const std::string& topic, std::string_view payload)>;

    // How long the broker may take to take the connection, and then to answer the login.
    static constexpr std::chrono::seconds kAnswerLimit{10};

    // Connects, waiting for the broker's answer to the login at most kAnswerLimit, and
    // subscribes to quorinmet/+/# (again after every reconnect); problem() tells a failure.
    FleetWatch(const FleetSettings& settings, Receiver receiver);
    ~FleetWatch();
    FleetWatch(const FleetWatch&) = delete;
    FleetWatch& operator=(const FleetWatch&) = delete;

    // Empty while watching, else why the broker cannot be watched, as one sentence.
    const std::string& problem() const { return Problem; }

private:
    static void onConnect(struct mosquitto* client, void* self, int code);
    static void onMessage(struct mosquitto*, void* self, const struct mosquitto_message* message);
    static void onLog(struct mosquitto*, void* self, int level, const char* text);

    const Receiver Receive;
    std::string Problem;
    fleet::MosquittoHandle Client;
    bool Looping = false;
    std::mutex Lock;
    std::condition_variable Answered;
    std::optional<int> Answer;  // the broker's answer to the first login
    std::string LogError;       // libmosquitto's first error line (a TLS handshake's reason)
};
