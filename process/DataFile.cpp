// Record and transient files: name generation, header line and sample lines.
#include "process/DataFile.h"

#include "model/QuorinMetDataItem.h"
#include "model/ValueFormat.h"
#include "platform/CNumeric.h"
#include "records/Settings.h"

namespace {

constexpr const char* kLineEnd = "\r\n";
constexpr char kFieldEnd = '\t';
constexpr size_t kIndexTextSize = 16;

bool isSelected(const CQuorinMetDataItem& item, int32_t transient) {
    return transient == 0 || item.TransData != 0;
}

void writeText(std::FILE* file, const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), file);
}

// "record" or "trans", then "_<index>" and "_<stamp>" as the settings ask, then ".dat".
// RecordIdx counts every generated name, also when the index is not part of it.
std::string nextFileName(int32_t transient, uint32_t dateTimeStamp) {
    std::string name = transient != 0 ? "trans" : "record";
    Settings.RecordIdx = static_cast<int32_t>(static_cast<uint32_t>(Settings.RecordIdx) + 1u);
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
    name += ".dat";
    (transient != 0 ? Settings.TransientFile : Settings.RecordFile) = name;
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

void WriteDataHeader(std::FILE* file, const CQuorinMetDevice& device, int32_t transient) {
    std::string line;
    for (int32_t i = 0; i < device.Count; ++i) {
        const CQuorinMetDataItem& item = *device.Items[i];
        if (!isSelected(item, transient))
            continue;
        line += item.VarName;
        line += kFieldEnd;
    }
    line += kLineEnd;
    writeText(file, line);
}

void WriteDataRow(std::FILE* file, const CQuorinMetDevice& device, int32_t index,
                  int32_t transient) {
    std::string line;
    for (int32_t i = 0; i < device.Count; ++i) {
        const CQuorinMetDataItem& item = *device.Items[i];
        if (!isSelected(item, transient))
            continue;
        line += formatValue(item.Format, static_cast<double>(item.History[index]));
        line += kFieldEnd;
    }
    line += kLineEnd;
    writeText(file, line);
}

bool WriteDataFile(CQuorinMetDevice& device, const std::string& name, int32_t transient,
                   uint32_t dateTimeStamp) {
    const std::string fileName = name.empty() ? nextFileName(transient, dateTimeStamp) : name;
    // Binary mode: the line ends are written as CR LF on every platform.
    std::FILE* file = std::fopen(fileName.c_str(), "wb");
    if (file == nullptr)
        return false;
    if (device.Count > 0) {
        WriteDataHeader(file, device, transient);
        const int32_t rows = rowCount(device);
        for (int32_t index = 0; index < rows; ++index)
            WriteDataRow(file, device, index, transient);
    }
    std::fclose(file);
    return true;
}
