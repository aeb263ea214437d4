// The thirteen program-wide settings values, in the order of their keys in the settings file.
#pragma once

#include <cstdint>
#include <string>

class CQuorinMetSettings {
public:
    int32_t ComPortNo = 1;
    int32_t FormTop = 0;
    int32_t FormLeft = 0;
    std::string DataSetFile = "quorinmet.dsf";
    std::string RecordFile = "record0000.dat";
    std::string TransientFile = "trans0000.dat";
    int32_t RecordIdx = 0;
    std::string RecordDateTime;
    int32_t AddRecordIdx = 1;
    int32_t AddRecordDateTime = 1;
    int32_t ActTab = 0;
    int32_t ActPage = 0;
    int32_t LoadDataSet = 0;
};

// The data set file name that "New" restores.
inline constexpr const char* kDefaultDataSetFile = "quorinmet.dsf";

// The program-wide settings values.
extern CQuorinMetSettings Settings;
