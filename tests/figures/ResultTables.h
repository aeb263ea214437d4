// Result tables built in the tests of the figures, as a result file would hold them.
#pragma once

#include <string>
#include <vector>

#include "process/ResultFileReader.h"

inline ResultTable tableOf(const std::vector<std::string>& names,
                           const std::vector<std::vector<double>>& columns) {
    ResultTable table;
    table.Names = names;
    table.Columns = columns;
    return table;
}
