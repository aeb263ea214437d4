// Record and transient files: name generation, header line and sample lines.
#include "process/DataFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "model/QuorinMetDataItem.h"
#include "model/ValueFormat.h"
#include "platform/CNumeric.h"
#include "platform/ExecutablePath.h"
#include "platform/FileFailure.h"
#include "platform/OutsideFile.h"
#include "process/ProcessNotice.h"
#include "records/Settings.h"

CProcessNotice ProcessNotice;

namespace {

constexpr char kFieldEnd = '\t';
constexpr size_t kIndexTextSize = 16;

void reportLost(const std::string& fileName, const platform::FileFailure& failure) {
    ProcessNotice.post(platform::writeFailureMessage(fileName, failure));
}

bool isSelected(const CQuorinMetDataItem& item, int32_t transient) {
    return transient == 0 || item.TransData != 0;
}

// A failed write leaves the stream's error flag set, which the close reports.
void writeText(std::FILE* file, const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), file);
}

// Opens the file for writing without following a link at its name and without waiting on a
// FIFO: new (fresh) or a regular file emptied. Binary mode: the line ends are written as CR LF
// on every platform. nullptr with failure set when it cannot be opened.
std::FILE* openResultFile(const std::string& fileName, bool fresh, platform::FileFailure& failure) {
    platform::OutsideFile opened = platform::openOutsideFile(
        fileName, fresh ? platform::FileAccess::Create : platform::FileAccess::Replace,
        platform::FileLinks::Refuse);
    failure = opened.failure();
    if (!opened.isOpen())
        return nullptr;
    const int descriptor = opened.release();
    std::FILE* file = fdopen(descriptor, "wb");
    if (file == nullptr) {
        failure = platform::FileFailure::system(errno);
        close(descriptor);
    }
    return file;
}

// Tries of free names before a run's file is given up: far more than any folder holds.
constexpr int32_t kMaxResultNameTries = 100000;

// "record" or "trans", then "_<index>" and "_<stamp>" as the settings ask, then ".dat".
std::string fileNameFor(int32_t transient, uint32_t dateTimeStamp) {
    std::string name = resultFileStem(transient);
    if (Settings.AddRecordIdx != 0) {
        char index[kIndexTextSize];
        platform::formatC(index, sizeof index, "%04d", static_cast<int>(Settings.RecordIdx));
        name += '_';
        name += index;
    }
    if (Settings.AddRecordDateTime != 0) {
        Settings.RecordDateTime = platform::integerText(dateTimeStamp);
        name += '_';
        name += Settings.RecordDateTime;
    }
    return name + ".dat";
}

void raiseRecordIdx() {
    Settings.RecordIdx = static_cast<int32_t>(static_cast<uint32_t>(Settings.RecordIdx) + 1u);
}

// Anything at all has the name or the name of a file beside it (a file, a folder, a link, even a
// dangling one): a measurement of ours or something of the operator's, never to be replaced.
bool isTaken(const std::string& name) {
    struct stat info {};
    return lstat(name.c_str(), &info) == 0 || lstat(snapshotFileFor(name).c_str(), &info) == 0 ||
           lstat(figuresFileFor(name).c_str(), &info) == 0;
}

// The result file's name with its extension replaced.
std::string besideFileFor(const std::string& resultFile, const char* extension) {
    const size_t folderEnd = platform::directoryPart(resultFile).size();
    const size_t dot = resultFile.rfind('.');
    const size_t stemEnd = dot != std::string::npos && dot > folderEnd ? dot : resultFile.size();
    return resultFile.substr(0, stemEnd) + extension;
}

// The next generated name. RecordIdx counts every generated name, also when the index is not
// part of it. When the index is part of it and a file already has the name (RecordIdx set back
// by hand or by another copy of the program), the index moves on to the next free name, and
// the operator is told; empty when none is free.
std::string nextFileName(int32_t transient, uint32_t dateTimeStamp) {
    raiseRecordIdx();
    std::string name = fileNameFor(transient, dateTimeStamp);
    if (Settings.AddRecordIdx != 0 && isTaken(name)) {
        const std::string taken = name;
        int32_t tries = 0;
        while (isTaken(name) && ++tries < kMaxResultNameTries) {
            raiseRecordIdx();
            name = fileNameFor(transient, dateTimeStamp);
        }
        if (isTaken(name)) {
            ProcessNotice.post("No free file name after " + platform::fullPath(taken) +
                               ": the measurement was not written");
            return {};
        }
        ProcessNotice.post(platform::fullPath(taken) + " exists: the measurement went to " + name);
    }
    resultFileSetting(transient) = name;
    return name;
}

// Rows to write: the first variable's sample count, kept inside the history array.
int32_t rowCount(const CQuorinMetDevice& device) {
    const int32_t count = device.Items[0]->HistoryCount;
    if (count < 0)
        return 0;
    return count > kHistorySize ? kHistorySize : count;
}

}  // namespace

int32_t resultSelectionOf(RunKind run) {
    return run == RunKind::Transient ? 1 : 0;
}

std::string& resultFileSetting(int32_t transient) {
    return transient != 0 ? Settings.TransientFile : Settings.RecordFile;
}

const char* resultFileStem(int32_t transient) {
    return transient != 0 ? "trans" : "record";
}

void ClearAllHistory(CQuorinMetDevice& device) {
    for (int32_t i = 0; i < device.Count; ++i)
        device.Items[i]->ClearHistory();
}

int32_t PushAllHistory(CQuorinMetDevice& device) {
    if (device.Count == 0)
        return -1;
    const int32_t before = device.Items[0]->HistoryCount;
    for (int32_t i = 0; i < device.Count; ++i)
        device.Items[i]->PushHistory();
    return device.Items[0]->HistoryCount > before ? before : -1;
}

std::string snapshotFileFor(const std::string& resultFile) {
    return besideFileFor(resultFile, ".dsf");
}

std::string figuresFileFor(const std::string& resultFile) {
    return besideFileFor(resultFile, ".json");
}

bool mayWriteBesideResult(const std::string& path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0)
        return true;
    return Settings.AddRecordIdx == 0 && S_ISREG(info.st_mode);
}

std::string NextResultFileName(int32_t transient, uint32_t dateTimeStamp) {
    return nextFileName(transient, dateTimeStamp);
}

std::string DataHeaderText(const CQuorinMetDevice& device, int32_t transient) {
    std::string line;
    for (int32_t i = 0; i < device.Count; ++i) {
        const CQuorinMetDataItem& item = *device.Items[i];
        if (!isSelected(item, transient))
            continue;
        line += item.VarName;
        line += kFieldEnd;
    }
    line += kResultLineEnd;
    return line;
}

std::string DataRowText(const CQuorinMetDevice& device, int32_t index, int32_t transient) {
    std::string line;
    for (int32_t i = 0; i < device.Count; ++i) {
        const CQuorinMetDataItem& item = *device.Items[i];
        if (!isSelected(item, transient))
            continue;
        line += formatWholeValue(item.Format, static_cast<double>(item.History[index]));
        line += kFieldEnd;
    }
    line += kResultLineEnd;
    return line;
}

void WriteDataHeader(std::FILE* file, const CQuorinMetDevice& device, int32_t transient) {
    writeText(file, DataHeaderText(device, transient));
}

void WriteDataRow(std::FILE* file, const CQuorinMetDevice& device, int32_t index,
                  int32_t transient) {
    writeText(file, DataRowText(device, index, transient));
}

bool WriteDataFile(CQuorinMetDevice& device, const std::string& name, int32_t transient,
                   uint32_t dateTimeStamp) {
    const std::string fileName = name.empty() ? nextFileName(transient, dateTimeStamp) : name;
    if (fileName.empty())
        return false;
    // A generated name with the index is new; any other name is overwritten as the operator
    // asked, but only when a regular file stands there.
    const bool fresh = name.empty() && Settings.AddRecordIdx != 0;
    platform::FileFailure failure;
    std::FILE* file = openResultFile(fileName, fresh, failure);
    if (file == nullptr) {
        reportLost(fileName, failure);
        return false;
    }
    errno = 0;
    if (device.Count > 0) {
        WriteDataHeader(file, device, transient);
        const int32_t rows = rowCount(device);
        for (int32_t index = 0; index < rows; ++index)
            WriteDataRow(file, device, index, transient);
    }
    // A full disk may show only here: in the flush of the last buffer or in the close.
    const bool written = std::fflush(file) == 0 && std::ferror(file) == 0;
    const int writeError = errno;
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        reportLost(fileName, platform::FileFailure::system(writeError != 0 ? writeError
                                                           : errno != 0    ? errno
                                                                           : EIO));
        return false;
    }
    return true;
}
