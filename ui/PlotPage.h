// The Plot page: the C-V curve as it is measured, the transient, a trend of chosen variables and
// result files overlaid, with export; shown as the fifth page or in a window of its own.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "process/ResultFileReader.h"
#include "process/RunEvents.h"
#include "process/TrendRing.h"

class QCheckBox;
class QComboBox;
class QCustomPlot;
class QCPGraph;
class QCPMarginGroup;
class QLabel;
class QListWidget;
class QPushButton;
class QStackedWidget;
class QTimer;
class PlotWindow;

class PlotPage : public QWidget {
    Q_OBJECT

public:
    // The entries of the view selector, in its order.
    enum class View { CurrentVoltage, Transient, Trend, Files };
    enum class ExportFormat { Png, Pdf, Svg };

    // Listens to the measurement runs from now on.
    explicit PlotPage(QWidget* parent = nullptr);
    ~PlotPage() override;
    PlotPage(const PlotPage&) = delete;
    PlotPage& operator=(const PlotPage&) = delete;

    // Once per controller cycle, after the tick: the trend keeps its history whether or not the
    // page shows; only while it shows are the new rows drawn.
    void afterTick();

    void showView(View view);
    View view() const;
    // Opens result files to overlay; a file that is not valid is reported in the error box by
    // name and line, and what was valid of it is plotted.
    void openFiles(const QStringList& paths);
    // Writes the plot as it shows; false (and a message in the error box) when it cannot.
    bool exportTo(const QString& path, ExportFormat format);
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
    QWidget* Quantities = nullptr;  // the X and Y choices, shown where the view has them
    QStackedWidget* ViewOptions = nullptr;
    QListWidget* FileList = nullptr;
    QPushButton* OpenButton = nullptr;
    QPushButton* RemoveButton = nullptr;
    QListWidget* TrendList = nullptr;
    QCheckBox* FollowPanels = nullptr;
    QPushButton* FitButton = nullptr;
    QPushButton* PngButton = nullptr;
    QPushButton* PdfButton = nullptr;
    QPushButton* SvgButton = nullptr;
    QPushButton* CopyButton = nullptr;
    QPushButton* WindowButton = nullptr;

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

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct LiveRun {
        ResultTable Table;
        QString Title;
    };

    void createControls();
    void connectControls();
    void onRunEvent(const RunEvent& event);
    void addSessionFile(const QString& path);
    void fillQuantityBoxes();
    // Builds the plot of the current view from scratch when shown, else marks it for the next show.
    void rebuild();
    void build();
    void buildCurves(const std::vector<std::pair<QString, const ResultTable*>>& tables);
    void buildStrips(const ResultTable& table, const std::vector<std::string>& names);
    void buildTrend();
    void appendTrendRows();
    void followPanelGroup();
    void requestReplot();
    void fitAxes();
    QString axisLabel(const std::string& name) const;
    void setTitle(const QString& text);
    // Takes the page back into its tab; returns where the own window stood.
    QRect leaveOwnWindow();

    int RunObserver = 0;
    LiveRun CurrentVoltage;
    LiveRun Transient;
    std::vector<std::pair<QString, ResultTable>> Files;  // path, columns
    TrendRing Trend;
    double TrendDrawnAt = 0;  // time of the newest row at the last trend replot, in seconds
    uint64_t TrendDrawn = 0;  // rows of the ring already in the trend's graphs
    // Width of the time axis at the last replot; before the first, a replot a second.
    int TrendAxisPixels = 600;
    std::vector<size_t> TrendColumns;  // list index of each trend graph's variable
    std::vector<QCPGraph*> TrendGraphs;
    int32_t TrendGroup = -1;  // the group the trend last followed
    QString Title;
    bool Stale = true;  // the plot needs a rebuild when next shown
    QTimer* ReplotTimer = nullptr;
    QCPMarginGroup* StripMargins = nullptr;
    PlotWindow* OwnWindow = nullptr;
    QWidget* Home = nullptr;     // the tab the page returns to
    QLabel* AwayNote = nullptr;  // shown in the tab while the page is away
};
