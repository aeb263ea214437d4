// The Plot page: the C-V curve as it is measured, the transient, a trend of chosen variables and
// result files overlaid, with export; shown as the fifth page or in a window of its own.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "control/SessionEvent.h"
#include "figures/ResultFileFigures.h"
#include "process/CurveThinning.h"
#include "process/ResultFileReader.h"
#include "process/TrendRing.h"

class QCheckBox;
class QComboBox;
class QCustomPlot;
class QCPCurve;
class QCPGraph;
class QCPAxis;
class QCPLegend;
class QCPMarginGroup;
class QLabel;
class QListWidget;
class QScrollArea;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTimer;
class PlotWindow;
class WorkerThread;

class PlotPage : public QWidget {
    Q_OBJECT

public:
    // The entries of the view selector, in its order.
    enum class View { CurrentVoltage, Transient, Trend, Files };
    enum class ExportFormat { Png, Pdf, Svg };

    explicit PlotPage(QWidget* parent = nullptr);
    ~PlotPage() override;
    PlotPage(const PlotPage&) = delete;
    PlotPage& operator=(const PlotPage&) = delete;

    // The session's news: a run's start, its samples as its result file holds them, and its
    // end, whose result file then heads the list of result files; each cycle's values for the
    // trend, which keeps its history whether or not the page shows (only while it shows are the
    // new rows drawn), and the variables' names.
    void onSessionEvent(const SessionEvent& event);

    void showView(View view);
    View view() const;
    // Opens result files to overlay. They are read on a thread of their own, one after the
    // other, with progress and Cancel below the list, and added as each is read; when all are
    // read, a file that is not valid is reported in the error box by name and line, and what
    // was valid of it is plotted.
    void openFiles(const QStringList& paths);
    // True while result files are being read.
    bool readingFiles() const { return ReadsAnswered < ReadsAsked; }
    // Stops the file being read and drops those waiting.
    void cancelReading();
    // Writes the plot as it shows; false (and a message in the error box) when it cannot.
    bool exportTo(const QString& path, ExportFormat format);
    // The name the export dialog suggests: the result file's stem, or the title's words.
    QString exportName(const QString& extension) const;
    void copyToClipboard();
    // Scales the axes to the data.
    void fitToData();
    // Moves the page into a resizable window of its own (placed where it was last), or back.
    void openOwnWindow();
    void returnFromOwnWindow();
    bool inOwnWindow() const { return OwnWindow != nullptr; }
    // At start: the view last shown, and the own window when it was open at the last close.
    void restoreState();
    // At close: keeps the view and whether the own window is open (and where), then takes the
    // page back from it.
    void saveState();

    // Controls, for the window's tests; each has an accessible name.
    QComboBox* ViewBox = nullptr;
    QComboBox* XBox = nullptr;
    QComboBox* YBox = nullptr;
    QCustomPlot* Plot = nullptr;
    QScrollArea* PlotScroll = nullptr;  // holds the plot
    QWidget* Quantities = nullptr;      // the X and Y choices, shown where the view has them
    QStackedWidget* ViewOptions = nullptr;
    QListWidget* FileList = nullptr;
    QPushButton* OpenButton = nullptr;
    QPushButton* RemoveButton = nullptr;
    QProgressBar* ReadProgress = nullptr;  // shown while files are read
    QPushButton* CancelButton = nullptr;   // stops the reading
    QListWidget* TrendList = nullptr;
    QCheckBox* FollowPanels = nullptr;
    QPushButton* FitButton = nullptr;
    QPushButton* PngButton = nullptr;
    // The width of an exported PNG: for print (300 dots per inch) or as on the screen.
    QComboBox* PngSizeBox = nullptr;
    QPushButton* PdfButton = nullptr;
    QPushButton* SvgButton = nullptr;
    QPushButton* CopyButton = nullptr;
    QPushButton* WindowButton = nullptr;
    // The heater figures of the run or file shown, or why there are none; read-only, selectable.
    QPlainTextEdit* FiguresBox = nullptr;

    // File dialogs, replaced by tests: the files to open from the folder, and the name to save
    // under given a suggested name and a filter; empty when the operator cancels.
    std::function<QStringList(const QString& folder)> OpenFilesDialog;
    std::function<QString(const QString& suggested, const QString& filter)> SaveFileDialog;

    // Replots done since the page was built (the cost figures count them).
    int64_t Replots = 0;
    // The title above the plot.
    QString title() const;

signals:
    // The page went into its own window or came back to its tab.
    void ownWindowChanged(bool open);
    // Every file asked for is read (or the reading was cancelled) and its problems are shown.
    void filesRead();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Figures of a run or file: none while a run goes on, or until a file's are computed.
    using SharedFigures = std::shared_ptr<const ResultFileFigures>;
    struct LiveRun {
        ResultTable Table;
        QString Title;
        SharedFigures Figures;  // from the run's end
    };
    // A result file in the list; its table is shared with the threads that read and thin it.
    struct ResultFile {
        QString Path;
        std::shared_ptr<const ResultTable> Table;
        SharedFigures Figures;  // computed on the reading thread
    };
    // A curve to draw: its legend name, table and figures; a result file's table also shared,
    // so a long curve of it can be thinned away from the window's thread.
    struct CurveTable {
        QString Name;
        const ResultTable* Table;
        std::shared_ptr<const ResultTable> Shared;
        const ResultFileFigures* Figures;
    };
    // A curve of more points than are drawn whole: it shows its points thinned to the plot's
    // pixel columns over the visible range, redone when the range or the width changes.
    struct LongCurve {
        QCPCurve* Curve;
        std::shared_ptr<const ResultTable> Table;
        size_t X;  // column indices
        size_t Y;
    };

    void createControls();
    void connectControls();
    void runStarted(const RunStarted& started);
    void sampleRecorded(const SampleRecorded& sample);
    void runEnded(const RunEnded& ended);
    LiveRun& liveRun(RunKind run);
    // Queues files for the reading thread.
    void readFiles(const QStringList& paths);
    // On the window's thread: a file read (or stopped), then the end of the reading.
    void takeReadFile(const QString& path, const std::shared_ptr<ResultFileRead>& read,
                      const SharedFigures& figures);
    // Adds a file to the list: one this session wrote heads it unticked, one the operator
    // opened goes at the end ticked.
    void listFile(const QString& path, std::shared_ptr<const ResultTable> table,
                  SharedFigures figures, bool session);
    void showReadProgress(const QString& path, uint64_t done, uint64_t total);
    void readingDone();
    void fillQuantityBoxes();
    // Builds the plot of the current view from scratch when shown, else marks it for the next show.
    void rebuild();
    void build();
    void buildCurves(const std::vector<CurveTable>& tables);
    // Asks the thinning thread for the long curves' points over the visible range, or over
    // their whole range followed by a fit.
    void thinLongCurves(bool fit);
    void takeThinned(uint64_t build, bool fit, const std::vector<CurvePoints>& thinned);
    void buildStrips(const ResultTable& table, const std::vector<std::string>& names,
                     const ResultFileFigures* figures);
    // Draws the fitted curve of y over x dashed, if the figures have one, and names it in the
    // legend if there is one; true when drawn.
    bool drawFittedCurve(const ResultFileFigures* figures, const std::string& x,
                         const std::string& y, QCPAxis* keys, QCPAxis* values, const QColor& colour,
                         const QString& name, QCPLegend* legend);
    // The figures of what the view shows: the run's, or the selected (else the last ticked)
    // file's; the heading names whose they are. Null in the trend.
    const ResultFileFigures* shownFigures(QString& heading) const;
    // The text of the figures box and of the panel below an exported plot.
    QString figuresBoxText() const;
    void showFigures();
    void buildTrend();
    void appendTrendRows();
    void followPanelGroup();
    void valuesChanged(const ValuesChanged& changed);
    void cycleEnded(const CycleEnded& cycle);
    void requestReplot();
    void fitAxes();
    QString axisLabel(const std::string& name) const;
    void setTitle(const QString& text);
    // Takes the page back into its tab; returns where the own window stood.
    QRect leaveOwnWindow();

    // Steps of the reading progress bar.
    static constexpr int kProgressSteps = 1000;

    LiveRun CurrentVoltage;
    LiveRun Transient;
    std::vector<ResultFile> Files;  // in the order of the list
    std::unique_ptr<WorkerThread> Reader;
    int ReadsAsked = 0;  // files queued for reading, and those read, stopped or dropped
    int ReadsAnswered = 0;
    QStringList ReadProblems;  // of the files read since the reading began
    std::vector<LongCurve> LongCurves;
    uint64_t CurveBuild = 0;  // counts the builds, so thinned points of an older one are dropped
    std::unique_ptr<WorkerThread> Thinner;
    TrendRing Trend;
    double TrendDrawnAt = 0;  // time of the newest row at the last trend replot, in seconds
    uint64_t TrendDrawn = 0;  // rows of the ring already in the trend's graphs
    // Width of the time axis at the last replot; before the first, a replot a second.
    int TrendAxisPixels = 600;
    std::vector<std::string> TrendNames;  // of the listed variables, as the session told them
    std::vector<size_t> TrendColumns;     // list index of each trend graph's variable
    std::vector<QCPGraph*> TrendGraphs;
    std::optional<int32_t> TrendGroup;  // the group the trend last followed, none yet
    QString Title;
    bool Stale = true;  // the plot needs a rebuild when next shown
    QTimer* ReplotTimer = nullptr;
    QCPMarginGroup* StripMargins = nullptr;
    PlotWindow* OwnWindow = nullptr;
    QWidget* Home = nullptr;     // the tab the page returns to
    QLabel* AwayNote = nullptr;  // shown in the tab while the page is away
};
