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
#include "platform/RegularFile.h"
#include "process/DataFile.h"

namespace {

constexpr const char* kRecordPrefix = "record_journal_";
constexpr const char* kTransientPrefix = "trans_journal_";
constexpr const char* kJournalEnd = ".part";
constexpr const char* kLineEnd = "\r\n";
constexpr mode_t kNewFileMode = 0666;
// Journals of the same run kind started in the same second by two copies of the program.
constexpr int kMaxNameTries = 1000;
// A run holds at most 101 rows of 40 values: far less than this.
constexpr size_t kMaxJournalBytes = 64u << 20;

std::string reasonText(const std::string& path, int error) {
    return "Unable to write to " + path + ": " + std::strerror(error);
}

bool writeAll(int descriptor, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t written = write(descriptor, text.data() + done, text.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            if (written == 0)
                errno = EIO;
            return false;
        }
        done += static_cast<size_t>(written);
    }
    return true;
}

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

bool startsWith(const std::string& text, const char* start) {
    return text.rfind(start, 0) == 0;
}

bool isJournalName(const std::string& name) {
    return (startsWith(name, kRecordPrefix) || startsWith(name, kTransientPrefix)) &&
           endsWith(name, kJournalEnd);
}

// A journal that a running program holds: its lock cannot be taken.
bool isHeld(const std::string& path) {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0)
        return false;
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
    Name = std::string(run == RunKind::Transient ? kTransientPrefix : kRecordPrefix) +
           platform::integerText(dateTimeStamp);
    Text = header;
    if (create("./"))
        return true;
    const std::string reason = reasonText(platform::fullPath(Name + kJournalEnd), errno);
    return relocate(reason);
}

bool RunJournal::create(const std::string& folder) {
    for (int attempt = 1; attempt <= kMaxNameTries; ++attempt) {
        const std::string file =
            folder + Name + (attempt > 1 ? "_" + std::to_string(attempt) : "") + kJournalEnd;
        const int descriptor = ::open(
            file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kNewFileMode);
        if (descriptor < 0 && errno == EEXIST)
            continue;
        if (descriptor < 0)
            return false;
        flock(descriptor, LOCK_EX | LOCK_NB);
        if (!writeAll(descriptor, Text)) {
            const int error = errno;
            ::close(descriptor);
            unlink(file.c_str());
            errno = error;
            return false;
        }
        Descriptor = descriptor;
        Path = platform::fullPath(file);
        Stopping = false;
        SyncWanted = true;
        Syncer = std::thread([this] { syncLoop(); });
        Wake.notify_one();
        return true;
    }
    errno = EEXIST;
    return false;
}

bool RunJournal::relocate(const std::string& reason) {
    const std::string old = Path;
    close();
    const std::string folder = platform::dataFolder();
    if (!folder.empty() && create(folder)) {
        if (!old.empty())
            unlink(old.c_str());
        Problem = reason + "; the samples are kept in " + Path;
        return true;
    }
    Problem = reason + (folder.empty() ? "; there is no data folder to keep the samples in"
                                       : "; " + reasonText(folder, errno));
    Path.clear();
    return false;
}

void RunJournal::append(const std::string& row) {
    Text += row;
    ++Rows;
    if (Descriptor < 0)
        return;
    if (!writeAll(Descriptor, row)) {
        relocate(reasonText(Path, errno));
        return;
    }
    {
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
    if (Descriptor >= 0 && fstat(Descriptor, &info) == 0 && info.st_nlink == 0)
        relocate("the folder of " + Path + " is gone");
    if (Rows == 0) {
        discard();
        return {};
    }
    close();
    // Kept for good: nothing this journal does later touches it.
    return std::exchange(Path, {});
}

void RunJournal::close() {
    if (Syncer.joinable()) {
        {
            const std::lock_guard<std::mutex> guard(Lock);
            Stopping = true;
        }
        Wake.notify_one();
        Syncer.join();
    }
    if (Descriptor >= 0)
        ::close(Descriptor);
    Descriptor = -1;
}

void RunJournal::syncLoop() {
    std::unique_lock<std::mutex> guard(Lock);
    for (;;) {
        Wake.wait(guard, [this] { return SyncWanted || Stopping; });
        if (SyncWanted) {
            SyncWanted = false;
            guard.unlock();
            fdatasync(Descriptor);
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
    if (platform::readRegularFile(journal, kMaxJournalBytes, bytes) != platform::FileRead::Read) {
        recovery.Problem = "Unable to read " + journal;
        return recovery;
    }
    // A row cut short by a kill or a power cut is not a row.
    const size_t end = bytes.rfind(kLineEnd);
    if (end == std::string::npos) {
        recovery.Problem = journal + " holds no complete line";
        return recovery;
    }
    bytes.resize(end + 2);
    const int32_t transient = startsWith(name, kTransientPrefix) ? 1 : 0;
    const std::string file = NextResultFileName(transient, dateTimeStamp);
    if (file.empty()) {
        recovery.Problem = "No free file name for " + journal;
        return recovery;
    }
    const int descriptor =
        ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kNewFileMode);
    if (descriptor < 0 || !writeAll(descriptor, bytes) || fsync(descriptor) != 0) {
        recovery.Problem = reasonText(platform::fullPath(file), errno);
        if (descriptor >= 0) {
            ::close(descriptor);
            unlink(file.c_str());
        }
        return recovery;
    }
    ::close(descriptor);
    unlink(journal.c_str());
    recovery.ResultFile = platform::fullPath(file);
    recovery.Rows = static_cast<int32_t>(std::count(bytes.begin(), bytes.end(), '\n')) - 1;
    return recovery;
}
