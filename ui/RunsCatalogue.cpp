// Opening the window's run catalogue on its own thread, and its refusals in words.
#include "ui/RunsCatalogue.h"

// Runs the catalogue's opening and the questions asked of it as jobs for Worker, sends each
// outcome back to the receiver's thread, and turns the SQLite errors of a question into a
// sentence.
RunsCatalogue::RunsCatalogue(QObject* receiver)
    : Receiver(receiver), Worker(std::make_unique<WorkerThread>()) {}

RunsCatalogue::~RunsCatalogue() {
    // The thread ends before the catalogue it uses goes.
    Worker.reset();
}

void RunsCatalogue::open(const std::string& path, std::function<void(const Opening&)> opened) {
    Path = path;
    // The job takes its own copy of path, since Path may be changed by a later call while the job
    // runs.
    Worker->run([this, path, opened = std::move(opened)](const std::atomic<bool>&) {
        Opening opening;
        if (path.empty()) {
            opening.Problem =
                "There is no folder for the run catalogue: neither XDG_DATA_HOME nor HOME is an "
                "absolute path.";
        } else {
            CatalogueOpening made = Catalogue::open(path);
            opening.Problem = made.Problem;
            if (made.Opened) {
                opening.Open = true;
                opening.ReadOnly = made.Opened->readOnly();
                Open = std::move(made.Opened);
            }
        }
        deliverTo(Receiver, [opened, opening] { opened(opening); });
    });
}

// Only SqliteError becomes a sentence; another exception passes through to the job.
std::string RunsCatalogue::guarded(const std::string& path, const std::function<void()>& what) {
    try {
        what();
        return {};
    } catch (const catalogue::SqliteError& error) {
        return "the run catalogue " + path + ": " + error.what();
    }
}
