// Fuzz target: a result file read back for plotting, from memory and from a file block by block,
// and its first two columns thinned for drawing.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/FuzzInputFile.h"
#include "fuzz/Require.h"
#include "process/CurveThinning.h"
#include "process/ResultFileReader.h"

namespace {

constexpr int kPlotColumns = 64;

// What any read must give: a table within the bounds, whole rows of finite numbers, and a
// problem that names the file whenever the read is not complete.
void requireSound(const ResultFileRead& read, const std::string& name) {
    const ResultTable& table = read.Table;
    require(table.Names.size() <= kMaxResultColumns);
    require(table.Columns.size() == table.Names.size());
    for (const std::vector<double>& column : table.Columns) {
        require(column.size() == table.rows());
        for (const double value : column)
            require(std::isfinite(value));
    }
    require(table.rows() * table.Names.size() <= kMaxResultValues);
    require(read.complete() == (table.rows() > 0 && read.Problem.empty()));
    require(read.complete() || read.Problem.rfind(name, 0) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    setFuzzInputFile(data, size);
    const std::string& path = fuzzInputPath();
    const ResultFileRead fromText = parseResultText(path, text);
    const ResultFileRead fromFile = readResultFile(path);
    requireSound(fromText, path);
    require(fromFile.Table.Names == fromText.Table.Names);
    require(fromFile.Table.Columns == fromText.Table.Columns);
    require(fromFile.Problem == fromText.Problem);

    const ResultTable& table = fromText.Table;
    if (table.Columns.size() >= 2 && table.rows() > 0) {
        const std::vector<double>& x = table.Columns[0];
        const CurvePoints points = thinCurve(x.data(), table.Columns[1].data(), x.size(), x.front(),
                                             x.back(), kPlotColumns);
        require(points.X.size() == points.Y.size());
        require(points.X.size() <= std::max(x.size(), thinnedPointBound(kPlotColumns)));
    }
    return 0;
}
