// Run journals: written row by row, kept or moved when the run's file cannot be made, recovered.
#include "process/RunJournal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/CNumeric.h"
#include "platform/ExecutablePath.h"
#include "platform/FileLocations.h"
#include "platform/OutsideFile.h"
#include "process/DataFile.h"

namespace {

// Keeps a run's header and rows on disk while the run goes, so that they can be recovered after a
// kill. open makes the journal in the working folder, append adds rows that a background thread
// syncs, and keep or discard ends it. Text mirrors everything appended, which lets relocate
// rebuild the journal in the data folder when a write fails. SyncWanted and Stopping are shared
// with the thread under Lock. Afterwards leftJournals lists the journals no running program holds,
// and recoverJournal turns one into a result file.
constexpr const char* kJournalInfix = "_journal_";
constexpr const char* kJournalEnd = ".part";
// Journals of the same run kind started in the same second by two copies of the program.
constexpr int kMaxJournalNameTries = 1000;
// A run holds at most 101 rows of 40 values: far less than this.
constexpr size_t kMaxJournalBytes = 64u << 20;

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// "record_journal_" or "trans_journal_": a journal is named as the selection's result files.
std::string journalPrefix(int32_t transient) {
    return resultFileStem(transient) + std::string(kJournalInfix);
}

bool startsWith(const std::string& text, const std::string& start) {
    return text.rfind(start, 0) == 0;
}

bool isJournalName(const std::string& name) {
    return (startsWith(name, journalPrefix(0)) || startsWith(name, journalPrefix(1))) &&
           endsWith(name, kJournalEnd);
}

// A journal that a running program holds: its lock cannot be taken.
bool isHeld(const std::string& path) {
    // O_NONBLOCK keeps the open from hanging on a FIFO of that name, and O_NOFOLLOW refuses a
    // symbolic link.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    // Only EWOULDBLOCK means another holder. A lock gained by this test goes again when the
    // descriptor is closed.
    const bool held = flock(descriptor, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(descriptor);
    return held;
}

std::string withSlash(std::string folder) {
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

}  // namespace

RunJournal::~RunJournal() {
    close();
}

bool RunJournal::open(RunKind run, uint32_t dateTimeStamp, const std::string& header) {
    close();
    Rows = 0;
    Path.clear();
    Problem.clear();
    Name = journalPrefix(resultSelectionOf(run)) + platform::integerText(dateTimeStamp);
    // Text starts with the header and grows with each row, so create can write a complete journal
    // at any point of the run.
    Text = header;
    platform::FileFailure failure;
    if (create("./", failure))
        return true;
    return relocate(platform::writeFailureMessage(Name + kJournalEnd, failure));
}

bool RunJournal::create(const std::string& folder, platform::FileFailure& failure) {
    for (int attempt = 1; attempt <= kMaxJournalNameTries; ++attempt) {
        // The first try has no number and the second ends in "_2". Only a name already taken leads
        // to another try; any other failure ends the search.
        const std::string file =
            folder + Name + (attempt > 1 ? "_" + std::to_string(attempt) : "") + kJournalEnd;
        platform::OutsideFile opened = platform::openOutsideFile(file, platform::FileAccess::Create,
                                                                 platform::FileLinks::Refuse);
        failure = opened.failure();
        if (failure.Fault == platform::FileFault::System && failure.Error == EEXIST)
            continue;
        if (!opened.isOpen())
            return false;
        // The lock lasts as long as the file stays open, also when the program is killed, and it
        // is what isHeld tests.
        flock(opened.fd(), LOCK_EX | LOCK_NB);
        failure = opened.write(Text);
        if (failure.failed()) {
            opened.close();
            unlink(file.c_str());
            return false;
        }
        // File and both flags are set before the thread starts, so no lock is needed here.
        // SyncWanted is already true to get the header synced first.
        File = std::move(opened);
        Path = platform::fullPath(file);
        Stopping = false;
        SyncWanted = true;
        Syncer = std::thread([this] { syncLoop(); });
        Wake.notify_one();
        return true;
    }
    failure = platform::FileFailure::system(EEXIST);
    return false;
}

// Moves the journal to the data folder. close leaves Path alone, and the old file is removed only
// once the new one holds the whole Text, so a failed move does not delete the rows already on
// disk.
bool RunJournal::relocate(const std::string& reason) {
    const std::string old = Path;
    close();
    const std::string folder = platform::dataFolder();
    platform::FileFailure failure;
    if (!folder.empty() && create(folder, failure)) {
        if (!old.empty())
            unlink(old.c_str());
        Problem = reason + "; the samples are kept in " + Path;
        return true;
    }
    Problem = reason + (folder.empty() ? "; there is no data folder to keep the samples in"
                                       : "; " + platform::writeFailureMessage(folder, failure));
    Path.clear();
    return false;
}

void RunJournal::append(const std::string& row) {
    // The row joins Text before it is written, so a relocate after a failed write carries it
    // along. Without an open file, rows are still collected and counted.
    Text += row;
    ++Rows;
    if (!File.isOpen())
        return;
    if (const platform::FileFailure failure = File.write(row); failure.failed()) {
        relocate(platform::writeFailureMessage(Path, failure));
        return;
    }
    {
        // Setting the flag under Lock keeps the thread from missing it between its test and its
        // wait. Rows that arrive during one sync share the next.
        const std::lock_guard<std::mutex> guard(Lock);
        SyncWanted = true;
    }
    Wake.notify_one();
}

void RunJournal::discard() {
    const std::string path = Path;
    close();
    if (!path.empty())
        unlink(path.c_str());
    Path.clear();
}

std::string RunJournal::keep() {
    struct stat info {};
    // A journal whose folder was removed lives on only in our descriptor.
    if (File.isOpen() && fstat(File.fd(), &info) == 0 && info.st_nlink == 0)
        relocate("the folder of " + Path + " is gone");
    if (Rows == 0) {
        discard();
        return {};
    }
    close();
    // Kept for good: nothing this journal does later touches it.
    return std::exchange(Path, {});
}

// The thread must be joined before File is closed, since it may still be syncing that descriptor.
// A second call finds nothing to join.
void RunJournal::close() {
    if (Syncer.joinable()) {
        {
            const std::lock_guard<std::mutex> guard(Lock);
            Stopping = true;
        }
        Wake.notify_one();
        Syncer.join();
    }
    File.close();
}

void RunJournal::syncLoop() {
    std::unique_lock<std::mutex> guard(Lock);
    for (;;) {
        Wake.wait(guard, [this] { return SyncWanted || Stopping; });
        // SyncWanted is tested before Stopping, so a last row gets its sync before the thread
        // ends. Lock is released during fdatasync so that append does not wait for the disk.
        if (SyncWanted) {
            SyncWanted = false;
            guard.unlock();
            fdatasync(File.fd());
            guard.lock();
            continue;
        }
        return;
    }
}

std::vector<std::string> leftJournals(const std::vector<std::string>& folders) {
    std::vector<std::string> journals;
    for (const std::string& given : folders) {
        const std::string folder = withSlash(given.empty() ? "./" : given);
        DIR* entries = opendir(folder.c_str());
        if (entries == nullptr)
            continue;
        while (const dirent* entry = readdir(entries)) {
            const std::string name = entry->d_name;
            struct stat info {};
            const std::string path = platform::fullPath(folder + name);
            if (!isJournalName(name) || lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
                isHeld(path))
                continue;
            // Full paths are compared, so a folder given twice, say as "" and "./", lists its
            // journals once.
            if (std::find(journals.begin(), journals.end(), path) == journals.end())
                journals.push_back(path);
        }
        closedir(entries);
    }
    std::sort(journals.begin(), journals.end());
    return journals;
}

JournalRecovery recoverJournal(const std::string& journal, uint32_t dateTimeStamp) {
    JournalRecovery recovery;
    const std::string name = journal.substr(platform::directoryPart(journal).size());
    if (!isJournalName(name)) {
        recovery.Problem = journal + " is not a run journal";
        return recovery;
    }
    if (isHeld(journal)) {
        recovery.Problem = journal + " belongs to a run that is still going";
        return recovery;
    }
    std::string bytes;
    if (const platform::FileFailure failure =
            platform::readWholeFile(journal, kMaxJournalBytes, bytes, platform::FileLinks::Refuse);
        failure.failed()) {
        recovery.Problem = platform::readFailureMessage(journal, failure);
        return recovery;
    }
    // A row cut short by a kill or a power cut is not a row.
    const size_t end = bytes.rfind(kResultLineEnd);
    if (end == std::string::npos) {
        recovery.Problem = journal + " holds no complete line";
        return recovery;
    }
    // Cuts after the last line end: a header, two full rows and half a third leave the header and
    // two rows.
    bytes.resize(end + kResultLineEnd.size());
    const int32_t transient = startsWith(name, journalPrefix(1)) ? 1 : 0;
    const std::string file = NextResultFileName(transient, dateTimeStamp);
    if (file.empty()) {
        recovery.Problem = "No free file name for " + journal;
        return recovery;
    }
    platform::OutsideFile result =
        platform::openOutsideFile(file, platform::FileAccess::Create, platform::FileLinks::Refuse);
    const bool made = result.isOpen();
    platform::FileFailure failure = result.failure();
    if (!failure.failed())
        failure = result.write(bytes);
    // The result must have reached the disk before the journal is unlinked, or a power cut could
    // lose both copies.
    if (!failure.failed() && fsync(result.fd()) != 0)
        failure = platform::FileFailure::system(errno);
    if (!failure.failed())
        failure = result.close();
    if (failure.failed()) {
        recovery.Problem = platform::writeFailureMessage(file, failure);
        result.close();
        // Only a file this recovery made is taken back; whatever had the name stays.
        if (made)
            unlink(file.c_str());
        return recovery;
    }
    unlink(journal.c_str());
    recovery.ResultFile = platform::fullPath(file);
    // The header's line end is not a row: four line ends give three rows.
    recovery.Rows = static_cast<int32_t>(std::count(bytes.begin(), bytes.end(), '\n')) - 1;
    return recovery;
}
