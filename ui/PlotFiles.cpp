// The Plot page's result files: read one after the other on a thread of their own, with
// progress and Cancel, and their long curves thinned to the plot's pixel columns on another, so
// a file of any size never holds the window's thread and its 20 ms cycle.
#include <qcustomplot.h>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

#include "ui/ErrorBox.h"
#include "ui/PlotPage.h"
#include "ui/WorkerThread.h"

namespace {

constexpr std::chrono::milliseconds kProgressInterval{100};
// A file's figures are told for the default working temperature, as the window's runs are. The
// fits take about 30 µs a sample (docs/performance.md): a file of more than 20,000, which no run
// writes, would keep the reading thread, beyond Cancel's reach, for seconds to minutes.
const FigureOptions kFigureOptions = [] {
    FigureOptions options;
    options.MostRows = 20'000;
    return options;
}();

}  // namespace

void PlotPage::openFiles(const QStringList& paths) {
    if (paths.isEmpty())
        return;
    readFiles(paths);
    ReadProgress->setValue(0);
    ReadProgress->show();
    CancelButton->show();
    showView(View::Files);
}

// Each file's figures are fitted on the reading thread right after it is read, never on the
// window's.
void PlotPage::readFiles(const QStringList& paths) {
    for (const QString& path : paths) {
        ++ReadsAsked;
        Reader->run([this, path](const std::atomic<bool>& stop) {
            // Each step shown costs the window a repaint: a few a second are enough to watch.
            auto shown = std::chrono::steady_clock::now();
            const auto progress = [this, &path, &stop, &shown](uint64_t done, uint64_t total) {
                const auto now = std::chrono::steady_clock::now();
                if (now - shown >= kProgressInterval) {
                    shown = now;
                    deliverTo(this,
                              [this, path, done, total] { showReadProgress(path, done, total); });
                }
                return !stop;
            };
            const std::string name = QFile::encodeName(path).toStdString();
            auto read = std::make_shared<ResultFileRead>(readResultFile(name, progress));
            // A file stopped while its figures would be fitted is stopped as a whole.
            read->Stopped = read->Stopped || stop;
            SharedFigures figures;
            if (!read->Stopped && read->Table.rows() > 0)
                figures = std::make_shared<const ResultFileFigures>(
                    figuresOfResultTable(name, read->Table, kFigureOptions));
            deliverTo(this, [this, path, read, figures] { takeReadFile(path, read, figures); });
        });
    }
}

void PlotPage::takeReadFile(const QString& path, const std::shared_ptr<ResultFileRead>& read,
                            const SharedFigures& figures) {
    ++ReadsAnswered;
    // What the operator opens is listed with what was valid of it, and its problem told.
    if (!read->Stopped && !read->complete())
        ReadProblems.push_back(QFile::decodeName(read->Problem.c_str()));
    if (!read->Stopped && read->Table.rows() > 0)
        listFile(path, std::make_shared<const ResultTable>(std::move(read->Table)), figures, false);
    if (!readingFiles())
        readingDone();
}

void PlotPage::listFile(const QString& path, std::shared_ptr<const ResultTable> table,
                        SharedFigures figures, bool session) {
    const QSignalBlocker blocker(FileList);
    auto* item = new QListWidgetItem(QFileInfo(path).fileName());
    item->setData(Qt::UserRole, path);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    // The session's files head the list, unticked, ready to be overlaid.
    item->setCheckState(session ? Qt::Unchecked : Qt::Checked);
    FileList->insertItem(session ? 0 : FileList->count(), item);
    ResultFile file{path, std::move(table), std::move(figures)};
    Files.insert(session ? Files.begin() : Files.end(), std::move(file));
    if (view() == View::Files) {
        fillQuantityBoxes();
        rebuild();
    }
}

void PlotPage::showReadProgress(const QString& path, uint64_t done, uint64_t total) {
    ReadProgress->setFormat(QFileInfo(path).fileName() + ": %p %");
    ReadProgress->setValue(total > 0 ? static_cast<int>(done * kProgressSteps / total) : 0);
}

void PlotPage::readingDone() {
    ReadProgress->hide();
    CancelButton->hide();
    if (!ReadProblems.isEmpty())
        showErrorBox(ReadProblems.join("\n"));
    ReadProblems.clear();
    emit filesRead();
}

void PlotPage::cancelReading() {
    // The files dropped from the queue never answer; the one being read answers as stopped.
    ReadsAnswered += static_cast<int>(Reader->cancel());
    if (!readingFiles())
        readingDone();
}

void PlotPage::thinLongCurves(bool fit) {
    struct Source {
        std::shared_ptr<const ResultTable> Table;
        size_t X;
        size_t Y;
    };
    std::vector<Source> sources;
    for (const LongCurve& curve : LongCurves)
        sources.push_back({curve.Table, curve.X, curve.Y});
    const QCPRange range = LongCurves.front().Curve->keyAxis()->range();
    const int columns = std::max(Plot->width(), 1);
    const uint64_t build = CurveBuild;
    // Only the newest request counts: one still waiting is dropped.
    Thinner->cancel();
    Thinner->run([this, sources, fit, range, columns, build](const std::atomic<bool>&) {
        double low = range.lower;
        double high = range.upper;
        if (fit) {
            low = std::numeric_limits<double>::infinity();
            high = -low;
            for (const Source& source : sources)
                for (const double x : source.Table->Columns[source.X])
                    if (std::isfinite(x)) {
                        low = std::min(low, x);
                        high = std::max(high, x);
                    }
        }
        auto thinned = std::make_shared<std::vector<CurvePoints>>();
        for (const Source& source : sources) {
            const ResultTable& table = *source.Table;
            thinned->push_back(thinCurve(table.Columns[source.X].data(),
                                         table.Columns[source.Y].data(), table.rows(), low, high,
                                         columns));
        }
        deliverTo(this, [this, build, fit, thinned] { takeThinned(build, fit, *thinned); });
    });
}

void PlotPage::takeThinned(uint64_t build, bool fit, const std::vector<CurvePoints>& thinned) {
    // Points for curves since rebuilt are of no use.
    if (build != CurveBuild)
        return;
    for (size_t i = 0; i < LongCurves.size() && i < thinned.size(); ++i)
        LongCurves[i].Curve->setData(QVector<double>(thinned[i].X.begin(), thinned[i].X.end()),
                                     QVector<double>(thinned[i].Y.begin(), thinned[i].Y.end()));
    if (fit) {
        // The points were thinned for the whole range just now: the fit's few per cent more
        // need no second thinning.
        const QSignalBlocker quiet(LongCurves.front().Curve->keyAxis());
        fitAxes();
    }
    requestReplot();
}
