// A thread of its own for work that would hold the window's thread (reading a large file,
// thinning a long curve), and the way its results come back to the window.
#pragma once

#include <QMetaObject>
#include <QObject>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class WorkerThread {
public:
    // A piece of work; it looks at stop now and then and ends early when it is set.
    using Job = std::function<void(const std::atomic<bool>& stop)>;

    // A niceness above 0 runs the jobs below the window's thread, so that on a busy machine
    // the cycle gets the processor first and long work waits.
    explicit WorkerThread(int niceness = 0);
    // Stops the running job, drops the waiting ones and waits for the thread to end.
    ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Queues the job behind those waiting.
    void run(Job job);
    // Asks the running job to stop and drops the waiting ones; returns how many were dropped.
    size_t cancel();

private:
    void loop();

    std::mutex Mutex;
    std::condition_variable Wake;
    std::deque<Job> Jobs;
    std::atomic<bool> Stop{false};
    bool Quit = false;
    int Niceness;
    std::thread Thread;  // last: it starts once the rest is in place
};

// Runs what on the receiver's thread (the window's), in its event loop after the events queued
// before; not at all when the receiver is gone by then.
template <typename Function>
void deliverTo(QObject* receiver, Function&& what) {
    QMetaObject::invokeMethod(receiver, std::forward<Function>(what), Qt::QueuedConnection);
}
