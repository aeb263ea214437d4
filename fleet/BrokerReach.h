// Whether the broker's address takes a TCP connection, asked before libmosquitto connects:
// libmosquitto 2.0.11, given a TLS connection that the broker refuses at once, keeps writing to
// the refused socket in its network thread, a core busy and no callback ever told.
#pragma once

#include <atomic>
#include <chrono>
#include <string>

// Empty when host:port took a TCP connection (closed again at once), else why not in words
// ("Connection refused", "no answer within 10 s", the resolver's reason). Waits at most limit,
// and ends early once stop is set.
std::string brokerReachProblem(const std::string& host, int port, std::chrono::milliseconds limit,
                               const std::atomic<bool>& stop);
