// A Mosquitto broker of the test's own on a free port of the loopback, started and stopped by
// the test, and a subscriber of its messages through libmosquitto.
#pragma once

#include <arpa/inet.h>
#include <mosquitto.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/platform/ChildProcess.h"
#include "tests/platform/TempFolder.h"

inline constexpr const char* kMosquittoProgram = "/usr/sbin/mosquitto";

// Why the tests that need a broker are skipped here; empty when the broker is installed.
inline std::string mosquittoMissing() {
    if (access(kMosquittoProgram, X_OK) == 0)
        return {};
    return std::string("the Mosquitto broker (") + kMosquittoProgram +
           ") is not installed: apt-get install mosquitto";
}

// A port nobody listens on now: the kernel's choice for a socket bound to port 0.
inline int freeLoopbackPort() {
    const int socketFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(socketFd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    close(socketFd);
    return port;
}

inline bool acceptsConnections(int port) {
    const int socketFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    const bool accepted =
        connect(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(socketFd);
    return accepted;
}

// True once the port accepts connections, at most a few seconds: a broker opens its listeners
// one after the other.
inline bool waitUntilAccepting(int port) {
    for (int i = 0; i < 500; ++i) {
        if (acceptsConnections(port))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

class MosquittoBroker {
public:
    const int Port = freeLoopbackPort();

    // Starts the broker with the configuration's lines after its listener; true once it accepts
    // connections.
    bool start(const std::vector<std::string>& lines = {"allow_anonymous true"}) {
        const std::string config = Folder.file("mosquitto.conf");
        std::ofstream out(config);
        out << "listener " << Port << " 127.0.0.1\npersistence false\nlog_dest none\n";
        for (const std::string& line : lines)
            out << line << "\n";
        out.close();
        return Broker.start(kMosquittoProgram, {"-c", config}) && waitUntilAccepting(Port);
    }

    void stop() { Broker.stop(); }

    std::string address() const { return "127.0.0.1:" + std::to_string(Port); }

    // A file in the broker's own folder, which a broker started as root reads as the user it
    // becomes.
    std::string file(const std::string& name) const {
        chmod(Folder.Path.c_str(), 0755);
        return Folder.file(name);
    }

private:
    TempFolder Folder;
    ChildProcess Broker;
};

struct ReceivedMessage {
    std::string Topic;
    std::string Payload;
    bool Retained = false;
    int Qos = 0;
    std::chrono::steady_clock::time_point At;
};

// The test's own subscriber: every message under the topic filter, kept in order.
class MqttSubscriber {
public:
    explicit MqttSubscriber(int port, const std::string& filter = "quorinmet/#") : Filter(filter) {
        mosquitto_lib_init();
        Client = mosquitto_new(nullptr, true, this);
        mosquitto_connect_callback_set(Client, [](mosquitto* client, void* self, int code) {
            if (code == 0)
                mosquitto_subscribe(client, nullptr,
                                    static_cast<MqttSubscriber*>(self)->Filter.c_str(), 1);
        });
        mosquitto_subscribe_callback_set(Client, [](mosquitto*, void* self, int, int, const int*) {
            auto& subscriber = *static_cast<MqttSubscriber*>(self);
            const std::lock_guard<std::mutex> guard(subscriber.Lock);
            subscriber.Subscribed = true;
            subscriber.Changed.notify_all();
        });
        mosquitto_message_callback_set(
            Client, [](mosquitto*, void* self, const mosquitto_message* message) {
                auto& subscriber = *static_cast<MqttSubscriber*>(self);
                const std::lock_guard<std::mutex> guard(subscriber.Lock);
                subscriber.Messages.push_back(
                    {message->topic,
                     std::string(static_cast<const char*>(message->payload),
                                 static_cast<size_t>(message->payloadlen)),
                     message->retain, message->qos, std::chrono::steady_clock::now()});
                subscriber.Changed.notify_all();
            });
        Connected = mosquitto_connect(Client, "127.0.0.1", port, 30) == MOSQ_ERR_SUCCESS &&
                    mosquitto_loop_start(Client) == MOSQ_ERR_SUCCESS;
    }
    ~MqttSubscriber() {
        mosquitto_disconnect(Client);
        if (Connected)
            mosquitto_loop_stop(Client, false);
        mosquitto_destroy(Client);
    }

    bool waitSubscribed() {
        std::unique_lock<std::mutex> guard(Lock);
        return Connected &&
               Changed.wait_for(guard, std::chrono::seconds(10), [this] { return Subscribed; });
    }

    // Waits until a message matches, at most limit; true when one did.
    bool waitFor(const std::function<bool(const ReceivedMessage&)>& matches,
                 std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        std::unique_lock<std::mutex> guard(Lock);
        return Changed.wait_for(guard, limit, [&] {
            for (const ReceivedMessage& message : Messages)
                if (matches(message))
                    return true;
            return false;
        });
    }

    std::vector<ReceivedMessage> messages() {
        const std::lock_guard<std::mutex> guard(Lock);
        return Messages;
    }

    // Publishes raw bytes, as a foreign or broken client would.
    bool publish(const std::string& topic, const std::string& payload, bool retain = false) {
        return mosquitto_publish(Client, nullptr, topic.c_str(), static_cast<int>(payload.size()),
                                 payload.data(), 1, retain) == MOSQ_ERR_SUCCESS;
    }

private:
    const std::string Filter;
    mosquitto* Client = nullptr;
    bool Connected = false;
    std::mutex Lock;
    std::condition_variable Changed;
    bool Subscribed = false;
    std::vector<ReceivedMessage> Messages;
};
