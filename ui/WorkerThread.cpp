// The worker thread's queue.
#include "ui/WorkerThread.h"

#include <sys/resource.h>
#include <unistd.h>

WorkerThread::WorkerThread(int niceness) : Niceness(niceness), Thread([this] { loop(); }) {}

WorkerThread::~WorkerThread() {
    {
        const std::lock_guard<std::mutex> lock(Mutex);
        Quit = true;
        Jobs.clear();
        Stop = true;
    }
    Wake.notify_all();
    Thread.join();
}

void WorkerThread::run(Job job) {
    {
        const std::lock_guard<std::mutex> lock(Mutex);
        Jobs.push_back(std::move(job));
    }
    Wake.notify_all();
}

size_t WorkerThread::cancel() {
    const std::lock_guard<std::mutex> lock(Mutex);
    const size_t dropped = Jobs.size();
    Jobs.clear();
    Stop = true;
    return dropped;
}

void WorkerThread::loop() {
    // Linux gives each thread its own nice value.
    if (Niceness != 0)
        setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), Niceness);
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(Mutex);
            Wake.wait(lock, [this] { return Quit || !Jobs.empty(); });
            if (Quit)
                return;
            job = std::move(Jobs.front());
            Jobs.pop_front();
            // A cancel before this job was taken was meant for the jobs before it.
            Stop = false;
        }
        job(Stop);
    }
}
