// The TCP try before a broker is given to libmosquitto: a port that takes the connection, one
// that refuses it, a name that does not resolve, and a link that is ending.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>

#include "fleet/BrokerReach.h"
#include "tests/fleet/MosquittoBroker.h"

namespace {

using namespace std::chrono_literals;

// A loopback port that takes connections into its backlog while it lives.
class Listener {
public:
    Listener() {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (Fd >= 0 && bind(Fd, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
            listen(Fd, 8) == 0 &&
            getsockname(Fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
            Port = ntohs(address.sin_port);
    }
    ~Listener() { close(Fd); }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    const int Fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int Port = 0;
};

TEST(BrokerReach, TellsWhetherTheAddressTakesAConnectionAndWhyNot) {
    const std::atomic<bool> going{false};
    const Listener listener;
    ASSERT_NE(listener.Port, 0);
    EXPECT_EQ(brokerReachProblem("127.0.0.1", listener.Port, 5s, going), "");
    EXPECT_EQ(brokerReachProblem("localhost", listener.Port, 5s, going), "")
        << "a name is looked up and each of its addresses tried (the listener has no IPv6 one)";
    EXPECT_EQ(brokerReachProblem("127.0.0.1", freeLoopbackPort(), 5s, going), "Connection refused");
    EXPECT_FALSE(brokerReachProblem("no such host name", listener.Port, 5s, going).empty());

    const std::atomic<bool> ending{true};
    EXPECT_EQ(brokerReachProblem("127.0.0.1", listener.Port, 5s, ending), "stopped");
}

}  // namespace
