// A watchdog for a call that might block for ever (an open on a FIFO): a hang fails the test run
// with a message instead of holding it until ctest's time-out.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

// Long enough for a loaded machine under the sanitizers; a blocking call never returns at all.
constexpr std::chrono::milliseconds kHangLimit{5000};

class HangWatchdog {
public:
    // Watches from now on; what names the call in the message.
    HangWatchdog(std::string what, std::chrono::milliseconds limit)
        : What(std::move(what)), Watcher([this, limit] {
              std::unique_lock<std::mutex> lock(Mutex);
              if (Done.wait_for(lock, limit, [this] { return Finished; }))
                  return;
              std::fprintf(stderr, "HangWatchdog: %s still blocks after %lld ms\n", What.c_str(),
                           static_cast<long long>(limit.count()));
              // The blocked call cannot be interrupted from here; ending the process fails the
              // test where a wait would hang it.
              std::_Exit(EXIT_FAILURE);
          }) {}
    ~HangWatchdog() {
        {
            const std::lock_guard<std::mutex> lock(Mutex);
            Finished = true;
        }
        Done.notify_all();
        Watcher.join();
    }
    HangWatchdog(const HangWatchdog&) = delete;
    HangWatchdog& operator=(const HangWatchdog&) = delete;

private:
    std::string What;
    std::mutex Mutex;
    std::condition_variable Done;
    bool Finished = false;
    std::thread Watcher;
};
