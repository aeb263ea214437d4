// The sample history of all variables and the record and transient files written from it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "records/QuorinMetDevice.h"
#include "records/RunKind.h"

// Each line of a result file ends so.
inline constexpr std::string_view kResultLineEnd = "\r\n";

// The selection of a run's result file, the `transient` argument below: 1 for a transient run
// (the TransData variables), 0 for a C-V run's record file (all variables).
int32_t resultSelectionOf(RunKind run);
// The settings value that holds the name of the selection's last generated file:
// TransientFile when transient is not 0, else RecordFile.
std::string& resultFileSetting(int32_t transient);
// How the names of the selection's files begin: "trans" when transient is not 0, else "record".
const char* resultFileStem(int32_t transient);

// Empties the history of every listed variable (the samples stay in memory).
void ClearAllHistory(CQuorinMetDevice& device);

// Appends every listed variable's Value to its history; a full history drops the sample. Returns
// the new sample's index in the first variable's history (the row of the result file it becomes),
// -1 when the list is empty or the sample was dropped.
int32_t PushAllHistory(CQuorinMetDevice& device);

// Writes the history as a tab-separated file: all variables when transient is 0, the TransData
// ones otherwise. An empty name generates one from the settings values (raising RecordIdx) and
// stores it in RecordFile or TransientFile, with dateTimeStamp as its date part; a generated
// name with the index never replaces anything that stands at it or at its snapshot's or figures
// file's name (a file, a folder, a link): the index moves on to a free name. A
// file that cannot be created or written whole is lost without stopping the run: false then,
// and ProcessNotice tells which and why.
bool WriteDataFile(CQuorinMetDevice& device, const std::string& name, int32_t transient,
                   uint32_t dateTimeStamp);

// The name of the next generated result file, as WriteDataFile with an empty name would choose
// it (raising RecordIdx and storing the name); empty when no name is free.
std::string NextResultFileName(int32_t transient, uint32_t dateTimeStamp);

// The snapshot file that belongs to a result file: "record_0001_x.dat" gives "record_0001_x.dsf".
std::string snapshotFileFor(const std::string& resultFile);
// The figures file that belongs to a result file: "record_0001_x.dat" gives "record_0001_x.json".
std::string figuresFileFor(const std::string& resultFile);

// Whether a file that belongs beside a result file (its snapshot, its figures) may be written at
// path: nothing stands there, or a regular file under a name without the index, which every run
// reuses as the operator chose. Anything else at the name is somebody's and stays.
bool mayWriteBesideResult(const std::string& path);

// The header line: each selected variable's name and a tab, then CR LF.
std::string DataHeaderText(const CQuorinMetDevice& device, int32_t transient);
// Sample index (0..99) of each selected variable, formatted with its Format and a tab, then CR LF.
std::string DataRowText(const CQuorinMetDevice& device, int32_t index, int32_t transient);

// Writes the header line: each selected variable's name and a tab, then CR LF.
void WriteDataHeader(std::FILE* file, const CQuorinMetDevice& device, int32_t transient);

// Writes sample index (0..99) of each selected variable, formatted with its Format and a tab,
// then CR LF.
void WriteDataRow(std::FILE* file, const CQuorinMetDevice& device, int32_t index,
                  int32_t transient);
