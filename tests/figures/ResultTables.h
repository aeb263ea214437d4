// Result tables built in the tests of the figures, as a result file would hold them.
#pragma once

#include <string>
#include <vector>

#include "process/ResultFileReader.h"

// The heater of the tables: its ambient resistance, coefficient and ambient temperature.
constexpr double kRAmb = 100.0;
constexpr double kAlpha = 3.93;  // 1/kK
constexpr double kTempAmb = 25.0;

inline ResultTable tableOf(const std::vector<std::string>& names,
                           const std::vector<std::vector<double>>& columns) {
    ResultTable table;
    table.Names = names;
    table.Columns = columns;
    return table;
}
