// A TCP connection tried and closed, without waiting longer than asked.
#include "fleet/BrokerReach.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace {

// How often a connection under way looks whether it is to stop.
constexpr int kPollSliceMs = 100;

// unique_ptr calls this with the head of the list, and freeaddrinfo then frees all the entries;
// for a null pointer it is not called.
struct AddressListDeleter {
    void operator()(addrinfo* list) const { freeaddrinfo(list); }
};

// Owns the descriptor, so each return of tryAddress closes it. Copying is barred because two
// owners would close the same number twice.
class Socket {
public:
    explicit Socket(int fd) : Fd(fd) {}
    ~Socket() {
        if (Fd >= 0)
            close(Fd);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int Fd;
};

// One address: empty when it took the connection.
std::string tryAddress(const addrinfo& address, std::chrono::steady_clock::time_point deadline,
                       std::chrono::milliseconds limit, const std::atomic<bool>& stop) {
    // Non-blocking, so that connect returns at once and the wait can be cut into slices;
    // close-on-exec keeps the descriptor out of programs started meanwhile.
    const Socket probe(::socket(address.ai_family,
                                address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                                address.ai_protocol));
    if (probe.Fd < 0)
        return std::strerror(errno);
    if (connect(probe.Fd, address.ai_addr, address.ai_addrlen) == 0)
        return {};
    // EINPROGRESS is the normal result for a non-blocking connect; anything else is a failure
    // already known.
    if (errno != EINPROGRESS)
        return std::strerror(errno);
    while (!stop) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return "no answer within " + std::to_string(limit.count() / 1000) + " s";
        pollfd waiting{probe.Fd, POLLOUT, 0};
        // With 3000 ms left this waits 100 ms, with 40 ms left just 40, so stop is seen soon and
        // the deadline is kept.
        const int ready =
            poll(&waiting, 1, static_cast<int>(std::min<long>(left.count(), kPollSliceMs)));
        if (ready < 0 && errno != EINTR)
            return std::strerror(errno);
        // A slice that ran out or a signal: go round and test stop and the deadline again.
        if (ready <= 0)
            continue;
        int error = 0;
        socklen_t size = sizeof error;
        // Writable only means that the attempt is over; SO_ERROR tells whether it succeeded.
        if (getsockopt(probe.Fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0)
            return std::strerror(errno);
        return error == 0 ? std::string() : std::strerror(error);
    }
    return "stopped";
}

}  // namespace

std::string brokerReachProblem(const std::string& host, int port, std::chrono::milliseconds limit,
                               const std::atomic<bool>& stop) {
    // One deadline for the lookup and all addresses together, not one for each.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    addrinfo wanted{};
    wanted.ai_family = AF_UNSPEC;
    wanted.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (const int code = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &wanted, &found);
        code != 0)
        return code == EAI_SYSTEM ? std::strerror(errno) : gai_strerror(code);
    const std::unique_ptr<addrinfo, AddressListDeleter> addresses(found);
    std::string problem = "no address";
    for (const addrinfo* address = found; address != nullptr; address = address->ai_next) {
        if (stop)
            return "stopped";
        // If all fail, the last address's reason is the one returned.
        problem = tryAddress(*address, deadline, limit, stop);
        if (problem.empty())
            return {};
    }
    return problem;
}
