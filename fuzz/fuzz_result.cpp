// Fuzz target: a result file read back for plotting, from memory and from a file block by block,
// its first two columns thinned for drawing, and the heater figures computed from it.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "figures/RunFigures.h"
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

// Every figure is a finite number or the sentence why there is none, and no text shows a number
// that is not finite.
void requireSound(const HeaterFigures& figures) {
    for (const Figure& figure : figures.Items) {
        if (figure.Value) {
            require(std::isfinite(*figure.Value));
            require(!figure.Uncertainty || std::isfinite(*figure.Uncertainty));
        } else {
            require(figure.Reason.rfind("no ", 0) == 0);
        }
        const std::string text = figureText(figure);
        require(text.find("nan") == std::string::npos && text.find("inf") == std::string::npos);
    }
}

// The figures of both runs from the table as it is, and with its first columns under the names
// the figures read, so that any file reaches the fits.
void requireSoundFigures(const ResultTable& table) {
    const FigureOptions options;
    const HeaterConstants constants{100.0, 3.93, 25.0, {}};
    requireSound(runFigures(RunKind::CurrentVoltage, table, constants, options));
    requireSound(runFigures(RunKind::Transient, table, constants, options));
    if (table.Columns.size() < 2)
        return;
    ResultTable named = table;
    named.Names[0] = "PLoad";
    named.Names[1] = "Resistance";
    requireSound(runFigures(RunKind::CurrentVoltage, named, constants, options));
    named.Names[0] = "Time";
    named.Names[1] = "RDc";
    requireSound(runFigures(RunKind::Transient, named, constants, options));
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
    requireSoundFigures(table);
    if (table.Columns.size() >= 2 && table.rows() > 0) {
        const std::vector<double>& x = table.Columns[0];
        const CurvePoints points = thinCurve(x.data(), table.Columns[1].data(), x.size(), x.front(),
                                             x.back(), kPlotColumns);
        require(points.X.size() == points.Y.size());
        require(points.X.size() <= std::max(x.size(), thinnedPointBound(kPlotColumns)));
    }
    return 0;
}
