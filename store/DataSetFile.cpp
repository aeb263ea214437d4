// Loading and saving data set files.
#include "store/DataSetFile.h"

#include <algorithm>
#include <cctype>

#include "model/VariableColumns.h"
#include "platform/CNumeric.h"
#include "platform/ExecutablePath.h"
#include "platform/FileLocations.h"

namespace {

// VarName (column 0) is the section name and TransData (column 26) is not stored.
constexpr int kFirstStoredColumn = kColValue;
constexpr int kLastStoredColumn = kColHint;

// The section names of the file, as spelt in their headers, in file order.
std::vector<std::string> sectionNames(const platform::IniFile& file) {
    std::vector<std::string> names;
    for (const platform::IniFile::Section& section : file.Sections) {
        const std::string& header = section.Header.Text;
        // For "[ISense]" open is 0 and close is 7, so the name is the 6 characters from position
        // 1. Without a "[" the second search starts at npos and finds nothing either, so such a
        // header adds no name.
        const size_t open = header.find('[');
        const size_t close = header.find(']', open);
        if (open != std::string::npos && close != std::string::npos)
            names.push_back(header.substr(open + 1, close - open - 1));
    }
    return names;
}

// The four-iterator form of equal also compares the lengths, so a name never matches its own
// prefix. The casts matter because tolower is undefined for negative char values.
bool sameName(const std::string& a, const std::string& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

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

// Nothing is flushed here; SaveDataSetFile() calls Flush() once, after the last variable.
void WriteIni(const CQuorinMetDataItem& item, platform::IniFile& file) {
    for (int column = kFirstStoredColumn; column <= kLastStoredColumn; ++column)
        file.WriteString(item.VarName, ColumnNames[column], item.ColumnText(column));
}

// LoadFailed is not consulted: where the file has no keys, each column is simply set from its own
// current text. Slots of Items may be null and are skipped.
void LoadDataSetFile(CQuorinMetDevice& device, const std::string& fileName) {
    const platform::IniFile file(dataSetFilePath(fileName));
    for (int32_t i = 0; i < device.Count; ++i)
        if (device.Items[i] != nullptr)
            ReadIni(*device.Items[i], file);
}

// All checks come before the first ReadIni(), so a refused snapshot leaves the table as it was. An
// empty result means success, any other is the message to show.
std::string LoadRunSnapshot(CQuorinMetDevice& device, const std::string& path) {
    if (!platform::fileExists(path))
        return path + " does not exist";
    const platform::IniFile file(path);
    if (file.LoadFailed)
        return platform::readFailureMessage(path, file.LoadFailure);
    // A variable whose Value key is present but empty counts as not held.
    const auto holdsValue = [&file](const CQuorinMetDataItem* item) {
        return item != nullptr &&
               !file.ReadString(item->VarName, ColumnNames[kColValue], "").empty();
    };
    // One held value is enough; variables the snapshot lacks keep their current texts. Without
    // this check an unrelated INI file would seem to load while changing nothing.
    if (std::none_of(device.Items.begin(), device.Items.begin() + device.Count, holdsValue))
        return path + " holds the value of no variable of the table";
    for (int32_t i = 0; i < device.Count; ++i)
        if (device.Items[i] != nullptr)
            ReadIni(*device.Items[i], file);
    return {};
}

// The path is opened as given, whereas LoadDataSetFile() first passes its name through
// dataSetFilePath().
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

// Collects the names of both files into one list without duplicates, then compares the stored
// columns of each name as text.
std::vector<DataSetDifference> dataSetDifferences(const std::string& first,
                                                  const std::string& second) {
    const platform::IniFile files[] = {platform::IniFile(first), platform::IniFile(second)};
    // Section names are without regard to case, as the reads are.
    std::vector<std::string> variables;
    // The first file is walked first, so its order and spelling win: if it has "[ISense]" and the
    // second "[isense]", only "ISense" is listed.
    for (const platform::IniFile& file : files)
        for (const std::string& name : sectionNames(file))
            if (std::none_of(variables.begin(), variables.end(),
                             [&name](const std::string& known) { return sameName(known, name); }))
                variables.push_back(name);
    std::vector<DataSetDifference> differences;
    for (const std::string& variable : variables)
        for (int column = kFirstStoredColumn; column <= kLastStoredColumn; ++column) {
            DataSetDifference difference{variable, ColumnNames[column],
                                         files[0].ReadString(variable, ColumnNames[column], ""),
                                         files[1].ReadString(variable, ColumnNames[column], "")};
            // The texts are compared, not the numbers, so "1.0" and "1" count as a difference. A
            // missing key and an empty one both read as empty text and do not.
            if (difference.First != difference.Second)
                differences.push_back(std::move(difference));
        }
    return differences;
}
