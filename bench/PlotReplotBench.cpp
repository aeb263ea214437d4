// The Plot page with long and large result files: a replot of a 2-million-row curve thinned, a
// zoom through the thinning thread to the next replot, and how long the window's thread is held
// at a time while a file opens. Runs offscreen unless a display is set.
#include <benchmark/benchmark.h>
#include <qcustomplot.h>
#include <time.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEventLoop>
#include <QListWidget>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <string>

#include "bench/ResultFiles.h"
#include "process/CurveThinning.h"
#include "process/ResultFileReader.h"
#include "ui/ErrorBox.h"
#include "ui/PlotPage.h"

namespace {

// A page the size of the plot's own window.
constexpr int kPageWidth = 1000;
constexpr int kPageHeight = 700;

// Runs the event loop for that long, waiting for events rather than looking for them.
void runEventsFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

QCPCurve* onlyCurve(const PlotPage& page) {
    return page.Plot->plottableCount() == 1 ? qobject_cast<QCPCurve*>(page.Plot->plottable(0))
                                            : nullptr;
}

// Opens the file on the page and runs the event loop until it is read and its curve drawn.
void openAndWait(PlotPage& page, const std::string& path) {
    page.openFiles({QString::fromStdString(path)});
    const auto drawn = [&page] {
        const QCPCurve* curve = onlyCurve(page);
        return curve != nullptr && !curve->data()->isEmpty();
    };
    while (page.readingFiles() || (page.FileList->count() > 0 && !drawn()))
        runEventsFor(5);
}

// The page showing the 2-million-row file, thinned.
PlotPage& loadedPage() {
    static PlotPage* page = [] {
        auto* made = new PlotPage;
        made->resize(kPageWidth, kPageHeight);
        made->show();
        openAndWait(*made, longFile().Path);
        return made;
    }();
    return *page;
}

// Tells one set of thinned points from another.
double keySum(const QCPCurve& curve) {
    double sum = 0;
    for (auto it = curve.data()->constBegin(); it != curve.data()->constEnd(); ++it)
        sum += it->key;
    return sum;
}

// The sum of the keys of the points thinned for the range, as the page should show them.
double expectedKeySum(const PlotPage& page, const QCPRange& range) {
    const ResultFileRead read = readResultFile(longFile().Path);
    const std::vector<double>& x = read.Table.Columns[0];
    const CurvePoints points = thinCurve(x.data(), read.Table.Columns[1].data(), x.size(),
                                         range.lower, range.upper, page.Plot->width());
    double sum = 0;
    for (const double key : points.X)
        sum += key;
    return sum;
}

// One replot of the page as it stands: the thinned curve, axes, legend.
void BM_ReplotTwoMillionRows(benchmark::State& state) {
    PlotPage& page = loadedPage();
    for (auto _ : state)
        page.Plot->replot(QCustomPlot::rpImmediateRefresh);
    state.counters["points"] = static_cast<double>(onlyCurve(page)->data()->size());
}
BENCHMARK(BM_ReplotTwoMillionRows)->Unit(benchmark::kMillisecond);

// A zoom in or out (the range changed as a drag or a key changes it) to the replot with the
// points thinned for the new range: the thinning thread, the hand-over and the replot.
void BM_ZoomToReplotTwoMillionRows(benchmark::State& state) {
    PlotPage& page = loadedPage();
    QCPAxis* x = onlyCurve(page)->keyAxis();
    const QCPRange whole(0, (kLongRows - 1) * 0.001);
    const QCPRange tenth(0, whole.upper / 10);
    const std::pair<QCPRange, double> views[] = {{tenth, expectedKeySum(page, tenth)},
                                                 {whole, expectedKeySum(page, whole)}};
    // Points thinned for an earlier range may come first; the ones for the range set are the
    // ones to wait for.
    const auto show = [&](const std::pair<QCPRange, double>& view) {
        x->setRange(view.first);
        while (keySum(*onlyCurve(page)) != view.second)
            runEventsFor(1);
        page.Plot->replot(QCustomPlot::rpImmediateRefresh);
    };
    show(views[1]);
    size_t turn = 0;
    for (auto _ : state)
        show(views[turn++ % 2]);
}
BENCHMARK(BM_ZoomToReplotTwoMillionRows)->Unit(benchmark::kMillisecond)->UseRealTime();

double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The longest stretch the window's thread works without returning to wait for events: from
// the event loop's waking to its next wait, in the thread's own processor time, so that what
// other programs take of the processor does not count. While it works the 20 ms timer waits.
class HoldMeter {
public:
    HoldMeter() {
        QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
        Connections[0] = QObject::connect(dispatcher, &QAbstractEventDispatcher::awake,
                                          [this] { Start = threadCpuMs(); });
        Connections[1] =
            QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [this] {
                if (Start >= 0)
                    Longest = std::max(Longest, threadCpuMs() - Start);
                Start = -1;
            });
    }
    ~HoldMeter() {
        for (const QMetaObject::Connection& connection : Connections)
            QObject::disconnect(connection);
    }
    HoldMeter(const HoldMeter&) = delete;
    HoldMeter& operator=(const HoldMeter&) = delete;

    double Longest = 0;

private:
    double Start = -1;
    QMetaObject::Connection Connections[2];
};

// A fresh page opens the file: the longest hold of the window's thread from the open until
// the file is read and drawn (the thinning and replots of its curve included, the error box
// of a file with a problem too).
void openHolds(benchmark::State& state, const ScratchFile& file) {
    double longest = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto page = std::make_unique<PlotPage>();
        page->resize(kPageWidth, kPageHeight);
        page->show();
        QApplication::processEvents();
        state.ResumeTiming();
        const HoldMeter meter;
        openAndWait(*page, file.Path);
        // The replots queued by the drawing.
        runEventsFor(100);
        longest = std::max(longest, meter.Longest);
    }
    state.counters["longest_hold_ms"] = longest;
}

void BM_OpenLargeValidFile(benchmark::State& state) {
    openHolds(state, largeValidFile());
}
BENCHMARK(BM_OpenLargeValidFile)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_OpenTwoMillionRows(benchmark::State& state) {
    openHolds(state, longFile());
}
BENCHMARK(BM_OpenTwoMillionRows)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_OpenTwoHundredThousandColumns(benchmark::State& state) {
    openHolds(state, manyColumnsFile());
}
BENCHMARK(BM_OpenTwoHundredThousandColumns)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

void BM_OpenHugeHeader(benchmark::State& state) {
    openHolds(state, hugeHeaderFile());
}
BENCHMARK(BM_OpenHugeHeader)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // The event dispatcher without GLib tells when the loop wakes and when it waits again.
    qputenv("QT_NO_GLIB", "1");
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // A file with a problem shows its message in a box as in the window; a box nobody closes
    // would keep the next ones waiting.
    setErrorPresenter([](const QString&) {});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
