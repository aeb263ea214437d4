// Loading and saving data set files.
#include "store/DataSetFile.h"

#include "model/VariableColumns.h"
#include "platform/CNumeric.h"
#include "platform/ExecutablePath.h"
#include "platform/FileLocations.h"

namespace {

// VarName (column 0) is the section name and TransData (column 26) is not stored.
constexpr int kFirstStoredColumn = kColValue;
constexpr int kLastStoredColumn = kColHint;

}  // namespace

std::string dataSetFilePath(const std::string& fileName) {
    if (!platform::directoryPart(fileName).empty())
        return fileName;
    return platform::writableFolder() + fileName;
}

// Column by column: Value is set (and evaluated against the old limits) before the limits
// are read, and the ValueMet text overwrites the ValueClip text.
void ReadIni(CQuorinMetDataItem& item, const platform::IniFile& file) {
    for (int column = kFirstStoredColumn; column <= kLastStoredColumn; ++column)
        item.SetColumnText(
            column, file.ReadString(item.VarName, ColumnNames[column], item.ColumnText(column)));
}

void WriteIni(const CQuorinMetDataItem& item, platform::IniFile& file) {
    for (int column = kFirstStoredColumn; column <= kLastStoredColumn; ++column)
        file.WriteString(item.VarName, ColumnNames[column], item.ColumnText(column));
}

void LoadDataSetFile(CQuorinMetDevice& device, const std::string& fileName) {
    const platform::IniFile file(dataSetFilePath(fileName));
    for (int32_t i = 0; i < device.Count; ++i)
        if (device.Items[i] != nullptr)
            ReadIni(*device.Items[i], file);
}

std::optional<double> dataSetValue(const std::string& path, const std::string& name) {
    const platform::IniFile file(path);
    double value = 0;
    if (file.LoadFailed ||
        !platform::parseWholeDecimal(file.ReadString(name, ColumnNames[kColValue], ""), value))
        return std::nullopt;
    return value;
}

void SaveDataSetFile(const CQuorinMetDevice& device, const std::string& fileName) {
    platform::IniFile file(dataSetFilePath(fileName));
    for (int32_t i = 0; i < device.Count; ++i)
        if (device.Items[i] != nullptr)
            WriteIni(*device.Items[i], file);
    file.Flush();
}
