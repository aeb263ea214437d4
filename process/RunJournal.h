// A run's samples on disk as they are taken, and the journals left behind turned into result
// files.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/OutsideFile.h"
#include "records/RunKind.h"

// The journal of one run: "record_journal_<stamp>.part" (C-V) or "trans_journal_<stamp>.part"
// (transient) in the working folder, holding the result file's header and each row as it is
// recorded, in the result file's bytes. Every row is written at once and flushed to the disk by
// a thread of its own, so a kill, a power cut or a folder problem loses at most the row being
// taken, and the cycle never waits for the disk. While it is open the journal holds a lock, so
// a second copy of the program does not take it for one left behind.
class RunJournal {
public:
    RunJournal() = default;
    ~RunJournal();
    RunJournal(const RunJournal&) = delete;
    RunJournal& operator=(const RunJournal&) = delete;

    // Starts the journal of a run with its header line; a journal that cannot be made in the
    // working folder goes to the program's data folder. False when neither works (Problem says
    // why); the run goes on without one.
    bool open(RunKind run, uint32_t dateTimeStamp, const std::string& header);
    // Appends a row. A row the folder refuses moves the whole journal to the data folder.
    void append(const std::string& row);
    // The run's result file was written: the journal is removed.
    void discard();
    // The run ended without a result file: the journal is closed and kept for good, moved to
    // the data folder when its own folder is gone. Its full path; empty (and removed) when it
    // holds no row.
    std::string keep();

    bool isOpen() const { return File.isOpen(); }
    // Rows appended since open.
    int32_t Rows = 0;
    // Full path of the journal.
    std::string Path;
    // Why the journal could not be kept where it was begun, in words; empty while all is well.
    std::string Problem;

private:
    bool create(const std::string& folder, platform::FileFailure& failure);
    bool relocate(const std::string& reason);
    void close();
    void syncLoop();

    platform::OutsideFile File;
    std::string Name;  // file name without folder
    std::string Text;  // everything written, for a move to the data folder
    std::thread Syncer;
    std::mutex Lock;
    std::condition_variable Wake;
    bool SyncWanted = false;
    bool Stopping = false;
};

// Journals in the folders that no running program holds, by full path, oldest name first.
std::vector<std::string> leftJournals(const std::vector<std::string>& folders);

struct JournalRecovery {
    std::string ResultFile;  // full path of the result file made; empty on failure
    int32_t Rows = 0;        // sample rows it holds
    std::string Problem;     // why it failed, in words
};

// Turns a journal into a result file in the working folder under the next generated name of
// its kind, with its complete rows (a row cut short by a kill is dropped), and removes the
// journal. A name that is taken is never replaced.
JournalRecovery recoverJournal(const std::string& journal, uint32_t dateTimeStamp);
