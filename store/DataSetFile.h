// Data set files: the whole variable table as an INI file, one section per variable.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model/QuorinMetDataItem.h"
#include "platform/IniFile.h"
#include "records/QuorinMetDevice.h"

// The file a data set name refers to: a name without "/" lies in the executable's folder,
// whatever the working directory; any other name is used unchanged.
std::string dataSetFilePath(const std::string& fileName);

// Sets columns 1..25 of the variable, in column order, from the keys of its section; a missing
// section or key sets the column from its own current text.
void ReadIni(CQuorinMetDataItem& item, const platform::IniFile& file);
// Writes columns 1..25 of the variable as keys of its section.
void WriteIni(const CQuorinMetDataItem& item, platform::IniFile& file);

// Reads the file into every listed variable; a missing file reads as empty.
void LoadDataSetFile(CQuorinMetDevice& device, const std::string& fileName);
// The table from a run's snapshot (the data set file written at its start), to run it again:
// empty, or why the table was left as it is (the file is missing or unreadable, or holds the
// value of no listed variable).
std::string LoadRunSnapshot(CQuorinMetDevice& device, const std::string& path);
// The value the data set file at path holds for the variable (its Value text as a number); none
// when the file, the variable's section or the key is missing or the text is no number.
std::optional<double> dataSetValue(const std::string& path, const std::string& name);
// Writes every listed variable into the file, keeping what else it holds; throws
// platform::WriteError with the full path when the system refuses, the old file then unchanged.
void SaveDataSetFile(const CQuorinMetDevice& device, const std::string& fileName);

// A stored column of a variable whose text differs between two data set files.
struct DataSetDifference {
    std::string Variable;  // the section's name, as the first file (else the second) spells it
    std::string Column;    // the key, one of the stored columns ("Value", "ValueMax", ...)
    std::string First;     // the text in each file; empty where the file lacks it
    std::string Second;
};
// What differs between the data set files at the two paths (a run's snapshot and another's),
// variable by variable in the order of the first file, then those only the second holds.
std::vector<DataSetDifference> dataSetDifferences(const std::string& first,
                                                  const std::string& second);
