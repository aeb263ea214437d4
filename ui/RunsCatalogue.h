// The run catalogue as the window uses it: opened and asked on a thread of its own, so neither
// a large catalogue nor one that another program keeps locked ever holds the window's thread.
#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "catalogue/Catalogue.h"
#include "ui/WorkerThread.h"

class RunsCatalogue {
public:
    // What opening the catalogue found.
    struct Opening {
        bool Open = false;      // the catalogue can be read
        bool ReadOnly = false;  // ... but nothing can be stored in it
        std::string Problem;    // why it cannot be used, or what was set aside; one sentence
    };
    using Failed = std::function<void(const std::string& sentence)>;

    // Answers go to the receiver's thread (the window's), and nowhere once it is gone.
    explicit RunsCatalogue(QObject* receiver);
    ~RunsCatalogue();
    RunsCatalogue(const RunsCatalogue&) = delete;
    RunsCatalogue& operator=(const RunsCatalogue&) = delete;

    // Opens the catalogue's file (empty: there is no folder for one); opened hears the outcome.
    void open(const std::string& path, std::function<void(const Opening&)> opened);
    const std::string& path() const { return Path; }

    // Runs work with the open catalogue on its thread; done gets the result on the receiver's
    // thread, failed the sentence when the catalogue refuses (locked, gone, full) or is not open.
    template <typename Result>
    void ask(std::function<Result(Catalogue&)> work, std::function<void(Result)> done,
             Failed failed) {
        Worker->run([this, path = Path, work = std::move(work), done = std::move(done),
                     failed = std::move(failed)](const std::atomic<bool>&) {
            std::string problem;
            auto result = std::make_shared<std::optional<Result>>();
            if (Catalogue* catalogue = Open.get())
                problem = guarded(path, [&] { result->emplace(work(*catalogue)); });
            else
                problem = "the run catalogue is not open";
            if (problem.empty())
                deliverTo(Receiver, [done, result] { done(std::move(**result)); });
            else if (failed)
                deliverTo(Receiver, [failed, problem] { failed(problem); });
        });
    }

private:
    // Runs what; empty, or the sentence of the catalogue's refusal.
    static std::string guarded(const std::string& path, const std::function<void()>& what);

    QObject* Receiver;
    std::string Path;
    std::unique_ptr<Catalogue> Open;       // made, used and dropped on the worker's thread only
    std::unique_ptr<WorkerThread> Worker;  // last: its jobs use the rest
};
