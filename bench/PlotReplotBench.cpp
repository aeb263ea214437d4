// The Plot page with a result file of 2 million rows: a replot of its thinned curve, and a zoom
// through the thinning thread to the next replot. Runs offscreen unless a display is set.
#include <benchmark/benchmark.h>
#include <qcustomplot.h>
#include <stdlib.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <string>

#include "platform/CNumeric.h"
#include "process/CurveThinning.h"
#include "process/ResultFileReader.h"
#include "ui/ErrorBox.h"
#include "ui/PlotPage.h"

namespace {

constexpr int kRows = 2'000'000;

// A two-column result file of kRows rows (about 38 MB) in a scratch folder, and the page
// showing it, thinned.
class LoadedPage {
public:
    LoadedPage() {
        char folder[] = "/tmp/quorinmet-bench-XXXXXX";
        if (mkdtemp(folder) == nullptr)
            std::abort();
        Folder = folder;
        Path = Folder + "/rows.dat";
        std::FILE* out = std::fopen(Path.c_str(), "wb");
        std::fputs("Time\tVSense\t\r\n", out);
        char line[64];
        for (int row = 0; row < kRows; ++row) {
            const int length = platform::formatC(line, sizeof line, "%.3f\t%.4f\t\r\n", row * 0.001,
                                                 (row % 1013) * 0.0125);
            std::fwrite(line, 1, static_cast<size_t>(length), out);
        }
        std::fclose(out);
        Page.resize(1000, 700);
        Page.show();
        Page.openFiles({QString::fromStdString(Path)});
        while (Page.readingFiles() || curve() == nullptr || curve()->data()->isEmpty())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    }
    ~LoadedPage() {
        unlink(Path.c_str());
        rmdir(Folder.c_str());
    }

    QCPCurve* curve() const {
        return Page.Plot->plottableCount() == 1 ? qobject_cast<QCPCurve*>(Page.Plot->plottable(0))
                                                : nullptr;
    }

    std::string Folder;
    std::string Path;
    PlotPage Page;
};

// Tells one set of thinned points from another.
double keySum(const QCPCurve& curve) {
    double sum = 0;
    for (auto it = curve.data()->constBegin(); it != curve.data()->constEnd(); ++it)
        sum += it->key;
    return sum;
}

LoadedPage& loadedPage() {
    static LoadedPage page;
    return page;
}

// One replot of the page as it stands: the thinned curve, axes, legend.
void BM_ReplotTwoMillionRows(benchmark::State& state) {
    LoadedPage& loaded = loadedPage();
    for (auto _ : state)
        loaded.Page.Plot->replot(QCustomPlot::rpImmediateRefresh);
    state.counters["points"] = static_cast<double>(loaded.curve()->data()->size());
}
BENCHMARK(BM_ReplotTwoMillionRows)->Unit(benchmark::kMillisecond);

// The sum of the keys of the points thinned for the range, as the page should show them.
double expectedKeySum(const LoadedPage& loaded, const QCPRange& range) {
    const ResultFileRead read = readResultFile(loaded.Path);
    const std::vector<double>& x = read.Table.Columns[0];
    const CurvePoints points = thinCurve(x.data(), read.Table.Columns[1].data(), x.size(),
                                         range.lower, range.upper, loaded.Page.Plot->width());
    double sum = 0;
    for (const double key : points.X)
        sum += key;
    return sum;
}

// A zoom in or out (the range changed as a drag or a key changes it) to the replot with the
// points thinned for the new range: the thinning thread, the hand-over and the replot.
void BM_ZoomToReplotTwoMillionRows(benchmark::State& state) {
    LoadedPage& loaded = loadedPage();
    QCPAxis* x = loaded.curve()->keyAxis();
    const QCPRange whole(0, (kRows - 1) * 0.001);
    const QCPRange tenth(0, whole.upper / 10);
    const std::pair<QCPRange, double> views[] = {{tenth, expectedKeySum(loaded, tenth)},
                                                 {whole, expectedKeySum(loaded, whole)}};
    // Points thinned for an earlier range may come first; the ones for the range set are the
    // ones to wait for.
    const auto show = [&](const std::pair<QCPRange, double>& view) {
        x->setRange(view.first);
        while (keySum(*loaded.curve()) != view.second)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 1);
        loaded.Page.Plot->replot(QCustomPlot::rpImmediateRefresh);
    };
    show(views[1]);
    size_t turn = 0;
    for (auto _ : state)
        show(views[turn++ % 2]);
}
BENCHMARK(BM_ZoomToReplotTwoMillionRows)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    setErrorPresenter([](const QString&) {});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
