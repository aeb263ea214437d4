// The Plot page: controls, the run observer, the views and the trend.
#include "ui/PlotPage.h"

#include <qcustomplot.h>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <unordered_set>

#include "control/Controller.h"
#include "model/QuorinMetDataItem.h"
#include "model/VariableTable.h"
#include "platform/TickCount.h"
#include "records/Settings.h"
#include "ui/ErrorBox.h"
#include "ui/PlotColumns.h"
#include "ui/Text1252.h"
#include "ui/WorkerThread.h"

namespace {

// At most 25 replots a second, however often data comes in.
constexpr int kReplotIntervalMs = 40;

const std::array<const char*, 4> kViewNames = {"C-V curve", "Transient", "Trend", "Result files"};

const std::array<QColor, 8> kColours = {
    QColor(0, 90, 180),  QColor(200, 60, 20), QColor(30, 140, 60), QColor(140, 60, 160),
    QColor(200, 150, 0), QColor(0, 150, 160), QColor(120, 90, 50), QColor(90, 90, 90)};

// More strips than this get their quantity's name inside the strip.
constexpr size_t kUprightNamedStrips = 3;
constexpr int kStripGap = 6;  // pixels between a strip and the next
// The lowest a strip gets, in pixels: room for three value labels and its name above the line.
// More strips than fit scroll.
constexpr int kStripMinHeight = 90;
// Room for the title and the time axis below the strips, pixels.
constexpr int kStripsFrame = 80;
constexpr int kStripValueTicks = 4;  // asked for: the ticker makes three to five of it

void nameInside(QCPAxisRect* rect, const QString& name) {
    auto* label = new QCPItemText(rect->parentPlot());
    label->setClipAxisRect(rect);
    label->position->setType(QCPItemPosition::ptAxisRectRatio);
    label->position->setAxisRect(rect);
    label->position->setCoords(0.005, 0.0);
    label->setPositionAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setText(name);
    label->setBrush(QColor(255, 255, 255, 200));
}

QPushButton* makeButton(const char* name, const QString& caption, const QString& accessibleName) {
    auto* button = new QPushButton(caption);
    button->setObjectName(name);
    button->setAccessibleName(accessibleName);
    return button;
}

QVector<double> toVector(const std::vector<double>& values) {
    return QVector<double>(values.begin(), values.end());
}

// A curve of a result file with more points than this (a run writes at most 100) is a long one:
// drawn as a plain line and thinned to the plot's pixel columns; one of fewer is drawn whole,
// every point with its circle. Circles cost: 10,000 of them hold a replot for 50 to 90 ms.
constexpr size_t kMostPointsWithCircles = 200;
constexpr size_t kNoColumn = static_cast<size_t>(-1);
constexpr int kReaderNiceness = 10;

size_t columnIndex(const ResultTable& table, const std::string& name) {
    for (size_t i = 0; i < table.Names.size(); ++i)
        if (table.Names[i] == name)
            return i;
    return kNoColumn;
}

// The name a quantity box has chosen, as the bytes of the result file.
std::string chosenName(const QComboBox* box) {
    return box->currentData().toByteArray().toStdString();
}

}  // namespace

PlotPage::PlotPage(QWidget* parent) : QWidget(parent) {
    setObjectName("PlotPage");
    setAccessibleName("Plot");
    createControls();
    connectControls();
    ReplotTimer = new QTimer(this);
    ReplotTimer->setSingleShot(true);
    ReplotTimer->setInterval(kReplotIntervalMs);
    connect(ReplotTimer, &QTimer::timeout, this, [this] {
        if (isVisible()) {
            Plot->replot();
            ++Replots;
            // Asking the plot for its axis rectangles builds a list of them: once per replot,
            // not once per tick.
            if (Plot->axisRectCount() > 0)
                TrendAxisPixels = Plot->axisRect()->width();
        }
    });
    // Reading a file takes seconds and may wait on a busy machine; thinning takes milliseconds,
    // which a zoom waits for.
    Reader = std::make_unique<WorkerThread>(kReaderNiceness);
    Thinner = std::make_unique<WorkerThread>();
    OpenFilesDialog = [this](const QString& folder) {
        return QFileDialog::getOpenFileNames(this, "Open result files", folder,
                                             "Result files (*.dat);;All files (*)");
    };
    SaveFileDialog = [this](const QString& suggested, const QString& filter) {
        return QFileDialog::getSaveFileName(this, "Export plot", suggested, filter);
    };
    setTitle("No run yet");
    showView(View::CurrentVoltage);
}

PlotPage::~PlotPage() {
    // The own window, a child of the main window, goes with it and takes the page along.
    // The threads end before the tables they read go.
    Reader.reset();
    Thinner.reset();
}

void PlotPage::createControls() {
    ViewBox = new QComboBox;
    ViewBox->setObjectName("PlotViewBox");
    ViewBox->setAccessibleName("Plot view");
    for (const char* name : kViewNames)
        ViewBox->addItem(name);
    XBox = new QComboBox;
    XBox->setObjectName("PlotXBox");
    XBox->setAccessibleName("X quantity");
    YBox = new QComboBox;
    YBox->setObjectName("PlotYBox");
    YBox->setAccessibleName("Y quantity");
    auto* viewLabel = new QLabel("&View");
    viewLabel->setBuddy(ViewBox);
    auto* xLabel = new QLabel("&X");
    xLabel->setBuddy(XBox);
    auto* yLabel = new QLabel("&Y");
    yLabel->setBuddy(YBox);
    Quantities = new QWidget;
    auto* quantities = new QHBoxLayout(Quantities);
    quantities->setContentsMargins(0, 0, 0, 0);
    for (QWidget* widget : std::initializer_list<QWidget*>{xLabel, XBox, yLabel, YBox})
        quantities->addWidget(widget);
    PngSizeBox = new QComboBox;
    PngSizeBox->setObjectName("PlotPngSize");
    PngSizeBox->setAccessibleName("PNG size");
    PngSizeBox->setToolTip("Width of an exported PNG");
    // Widths in centimetres at 300 dots per inch; 0: the plot's size on the screen.
    PngSizeBox->addItem("16 cm", 16.0);
    PngSizeBox->addItem("8 cm", 8.0);
    PngSizeBox->addItem("Screen", 0.0);
    auto* pngLabel = new QLabel("PNG w&idth");
    pngLabel->setBuddy(PngSizeBox);
    auto* choices = new QHBoxLayout;
    choices->addWidget(viewLabel);
    choices->addWidget(ViewBox);
    choices->addWidget(Quantities);
    choices->addStretch();
    choices->addWidget(pngLabel);
    choices->addWidget(PngSizeBox);

    Plot = new QCustomPlot;
    Plot->setObjectName("Plot");
    Plot->setAccessibleName("Plot area");
    Plot->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    Plot->setNoAntialiasingOnDrag(true);
    // Lines as one polyline instead of segment by segment: the joins are plainer, the ten
    // strips of the trend draw in a fraction of the time.
    Plot->setPlottingHint(QCP::phFastPolylines, true);
    Plot->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The keys do what the mouse does: arrows move, + and - zoom, Home fits.
    Plot->setFocusPolicy(Qt::StrongFocus);
    Plot->installEventFilter(this);

    FileList = new QListWidget;
    FileList->setObjectName("PlotFileList");
    FileList->setAccessibleName("Result files");
    OpenButton = makeButton("PlotOpenButton", "&Open...", "Open result files");
    RemoveButton = makeButton("PlotRemoveButton", "&Remove", "Remove result file");
    ReadProgress = new QProgressBar;
    ReadProgress->setObjectName("PlotReadProgress");
    ReadProgress->setAccessibleName("Reading progress");
    ReadProgress->setRange(0, kProgressSteps);
    ReadProgress->hide();
    CancelButton = makeButton("PlotCancelButton", "C&ancel", "Cancel reading");
    CancelButton->hide();

    auto* filePage = new QWidget;
    auto* fileLayout = new QGridLayout(filePage);
    fileLayout->setContentsMargins(0, 0, 0, 0);
    fileLayout->addWidget(FileList, 0, 0, 2, 1);
    fileLayout->addWidget(OpenButton, 0, 1);
    fileLayout->addWidget(RemoveButton, 1, 1);
    fileLayout->addWidget(ReadProgress, 2, 0);
    fileLayout->addWidget(CancelButton, 2, 1);

    TrendList = new QListWidget;
    TrendList->setObjectName("PlotTrendList");
    TrendList->setAccessibleName("Trend variables");
    FollowPanels = new QCheckBox("Follow the &panels");
    FollowPanels->setObjectName("PlotFollowPanels");
    FollowPanels->setAccessibleName("Trend follows the panels");
    FollowPanels->setChecked(true);
    auto* trendPage = new QWidget;
    auto* trendLayout = new QGridLayout(trendPage);
    trendLayout->setContentsMargins(0, 0, 0, 0);
    trendLayout->addWidget(TrendList, 0, 0, 2, 1);
    trendLayout->addWidget(FollowPanels, 0, 1, Qt::AlignTop);

    ViewOptions = new QStackedWidget;
    ViewOptions->setObjectName("PlotViewOptions");
    ViewOptions->addWidget(new QWidget);  // C-V and transient: no options, hidden
    ViewOptions->addWidget(trendPage);
    ViewOptions->addWidget(filePage);
    ViewOptions->setMaximumHeight(110);

    FitButton = makeButton("PlotFitButton", "&Fit", "Fit axes to the data");
    PngButton = makeButton("PlotPngButton", "P&NG...", "Export as PNG");
    PdfButton = makeButton("PlotPdfButton", "P&DF...", "Export as PDF");
    SvgButton = makeButton("PlotSvgButton", "&SVG...", "Export as SVG");
    CopyButton = makeButton("PlotCopyButton", "&Copy", "Copy plot to the clipboard");
    WindowButton = makeButton("PlotWindowButton", "Own &window", "Open plot in its own window");
    FiguresBox = new QPlainTextEdit;
    FiguresBox->setObjectName("PlotFiguresBox");
    FiguresBox->setAccessibleName("Heater figures");
    FiguresBox->setReadOnly(true);
    FiguresBox->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Room for a figure with its uncertainty and note on two lines at most.
    constexpr int kFiguresBoxCharacters = 38;
    FiguresBox->setFixedWidth(FiguresBox->fontMetrics().averageCharWidth() * kFiguresBoxCharacters);
    auto* actions = new QHBoxLayout;
    for (QPushButton* button :
         {FitButton, PngButton, PdfButton, SvgButton, CopyButton, WindowButton})
        actions->addWidget(button);

    // Shown or hidden, these keep their room: the plot beside them is not resized when a file
    // opens or the view changes, which would make it draw anew into new buffers (30 ms).
    for (QWidget* shownAtTimes :
         std::initializer_list<QWidget*>{Quantities, ReadProgress, CancelButton}) {
        QSizePolicy policy = shownAtTimes->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        shownAtTimes->setSizePolicy(policy);
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(choices);
    // Strips that do not fit at their lowest scroll; a plot that fits fills the area.
    PlotScroll = new QScrollArea;
    PlotScroll->setObjectName("PlotScroll");
    PlotScroll->setWidget(Plot);
    PlotScroll->setWidgetResizable(true);
    PlotScroll->setFrameShape(QFrame::NoFrame);
    PlotScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* plotRow = new QHBoxLayout;
    plotRow->addWidget(PlotScroll, 1);
    plotRow->addWidget(FiguresBox);
    layout->addLayout(plotRow, 1);
    layout->addWidget(ViewOptions);
    layout->addLayout(actions);
}

void PlotPage::connectControls() {
    connect(ViewBox, &QComboBox::currentIndexChanged, this,
            [this](int index) { showView(static_cast<View>(index)); });
    for (QComboBox* box : {XBox, YBox})
        connect(box, &QComboBox::currentIndexChanged, this, [this] { rebuild(); });
    connect(FileList, &QListWidget::itemChanged, this, [this] { rebuild(); });
    connect(FileList, &QListWidget::itemSelectionChanged, this, [this] { showFigures(); });
    connect(TrendList, &QListWidget::itemChanged, this, [this] {
        if (view() == View::Trend)
            rebuild();
    });
    connect(FollowPanels, &QCheckBox::toggled, this, [this] {
        TrendGroup.reset();
        followPanelGroup();
    });
    connect(OpenButton, &QPushButton::clicked, this, showingErrors([this] {
                const QFileInfo current(QString::fromLocal8Bit(Settings.RecordFile.c_str()));
                openFiles(OpenFilesDialog(current.absolutePath()));
            }));
    connect(RemoveButton, &QPushButton::clicked, this, [this] {
        const int row = FileList->currentRow();
        if (row < 0)
            return;
        delete FileList->takeItem(row);
        Files.erase(Files.begin() + row);
        rebuild();
    });
    connect(CancelButton, &QPushButton::clicked, this, [this] { cancelReading(); });
    connect(FitButton, &QPushButton::clicked, this, [this] { fitToData(); });
    const std::array<std::tuple<QPushButton*, ExportFormat, const char*, const char*>, 3> exports =
        {{{PngButton, ExportFormat::Png, ".png", "PNG image (*.png)"},
          {PdfButton, ExportFormat::Pdf, ".pdf", "PDF document (*.pdf)"},
          {SvgButton, ExportFormat::Svg, ".svg", "SVG drawing (*.svg)"}}};
    for (const auto& [button, format, extension, filter] : exports)
        connect(button, &QPushButton::clicked, this,
                [this, format = format, extension = QString(extension), filter = QString(filter)] {
                    const QString path = SaveFileDialog(exportName(extension), filter);
                    if (!path.isEmpty())
                        exportTo(path, format);
                });
    connect(CopyButton, &QPushButton::clicked, this, [this] { copyToClipboard(); });
    connect(WindowButton, &QPushButton::clicked, this, [this] {
        if (inOwnWindow())
            returnFromOwnWindow();
        else
            openOwnWindow();
    });
}

PlotPage::View PlotPage::view() const {
    return static_cast<View>(ViewBox->currentIndex());
}

void PlotPage::showView(View view) {
    const QSignalBlocker blocker(ViewBox);
    ViewBox->setCurrentIndex(static_cast<int>(view));
    ViewOptions->setCurrentIndex(view == View::Trend ? 1 : view == View::Files ? 2 : 0);
    ViewOptions->setVisible(view == View::Trend || view == View::Files);
    FiguresBox->setVisible(view != View::Trend);
    fillQuantityBoxes();
    if (view == View::Trend)
        followPanelGroup();
    rebuild();
}

void PlotPage::fillQuantityBoxes() {
    const QSignalBlocker blockX(XBox);
    const QSignalBlocker blockY(YBox);
    const QString x = XBox->currentText();
    const QString y = YBox->currentText();
    XBox->clear();
    YBox->clear();
    // Each item shows the name and keeps its bytes, which the result file holds in
    // Windows-1252.
    const auto addName = [this](QComboBox* box, const std::string& name) {
        box->addItem(fromWin1252(name), QByteArray::fromStdString(name));
    };
    if (view() == View::CurrentVoltage) {
        for (const char* name : kCurrentVoltageX)
            addName(XBox, name);
        for (const char* name : kCurrentVoltageY)
            addName(YBox, name);
    } else if (view() == View::Files) {
        std::unordered_set<std::string> listed;
        for (const ResultFile& file : Files)
            for (const std::string& name : file.Table->Names)
                if (listed.insert(name).second) {
                    addName(XBox, name);
                    addName(YBox, name);
                }
    }
    const bool choosing = XBox->count() > 0;
    Quantities->setVisible(choosing);
    // Keep the operator's choice where the new lists have it; else ISet (or Time) over VSense.
    for (const auto& [box, kept, fallbacks] :
         {std::tuple{XBox, x, QStringList{kCurrentVoltageX[0], kTimeName}},
          std::tuple{YBox, y, QStringList{kCurrentVoltageY[0]}}}) {
        int index = box->findText(kept);
        for (const QString& fallback : fallbacks)
            if (index < 0)
                index = box->findText(fallback);
        box->setCurrentIndex(std::max(index, 0));
    }
}

void PlotPage::onSessionEvent(const SessionEvent& event) {
    if (const auto* started = std::get_if<RunStarted>(&event))
        runStarted(*started);
    else if (const auto* sample = std::get_if<SampleRecorded>(&event))
        sampleRecorded(*sample);
    else if (const auto* ended = std::get_if<RunEnded>(&event))
        runEnded(*ended);
    else if (const auto* changed = std::get_if<ValuesChanged>(&event))
        valuesChanged(*changed);
    else if (const auto* cycle = std::get_if<CycleEnded>(&event))
        cycleEnded(*cycle);
}

PlotPage::LiveRun& PlotPage::liveRun(RunKind run) {
    return run == RunKind::CurrentVoltage ? CurrentVoltage : Transient;
}

void PlotPage::runStarted(const RunStarted& started) {
    if (started.Run == RunKind::AmbientRes)
        return;
    const bool currentVoltage = started.Run == RunKind::CurrentVoltage;
    LiveRun& run = liveRun(started.Run);
    run.Table = ResultTable{};
    run.Figures.reset();
    run.Table.Names = started.Columns;
    run.Table.Columns.resize(run.Table.Names.size());
    run.Title = QString(currentVoltage ? "C-V run of %1" : "Transient of %1")
                    .arg(QDateTime::currentDateTime().toString("yyyy-MM-dd hh:mm:ss"));
    showView(currentVoltage ? View::CurrentVoltage : View::Transient);
}

void PlotPage::sampleRecorded(const SampleRecorded& sample) {
    if (sample.Run == RunKind::AmbientRes || sample.Row < 0)
        return;
    LiveRun& run = liveRun(sample.Run);
    const auto row = static_cast<size_t>(sample.Row);
    const size_t count = std::min(run.Table.Columns.size(), sample.Values.size());
    for (size_t c = 0; c < count; ++c) {
        std::vector<double>& column = run.Table.Columns[c];
        column.resize(row);
        column.push_back(sample.Values[c]);
    }
    if (view() == (sample.Run == RunKind::CurrentVoltage ? View::CurrentVoltage : View::Transient))
        rebuild();
}

void PlotPage::runEnded(const RunEnded& ended) {
    const RunOutcome& outcome = ended.Outcome;
    if (outcome.Run == RunKind::AmbientRes)
        return;
    LiveRun& run = liveRun(outcome.Run);
    auto figures = std::make_shared<ResultFileFigures>();
    if (outcome.Figures.Items.empty())
        figures->Problem = "No heater figures: the run kept no result file.";
    else
        figures->Figures = outcome.Figures;
    run.Figures = figures;
    // The result file comes first among the files the run wrote; its rows are the ones held.
    if (!outcome.Files.empty()) {
        const QString file = QString::fromLocal8Bit(outcome.Files.front().c_str());
        run.Title = QFileInfo(file).fileName();
        const bool listed = std::any_of(Files.begin(), Files.end(),
                                        [&file](const ResultFile& f) { return f.Path == file; });
        if (!listed && run.Table.rows() > 0)
            listFile(file, std::make_shared<const ResultTable>(run.Table), run.Figures, true);
    }
    if (view() == (outcome.Run == RunKind::CurrentVoltage ? View::CurrentVoltage : View::Transient))
        rebuild();
}

QString PlotPage::axisLabel(const std::string& name) const {
    const CQuorinMetDataItem* variable = FindVariable(name);
    const QString quantity = fromWin1252(name);
    if (variable == nullptr || variable->Unit.empty())
        return quantity;
    return QString("%1 (%2)").arg(quantity, fromWin1252(variable->Unit));
}

void PlotPage::setTitle(const QString& text) {
    Title = text;
}

QString PlotPage::title() const {
    return Title;
}

void PlotPage::rebuild() {
    showFigures();
    Stale = true;
    if (isVisible())
        build();
}

void PlotPage::build() {
    Stale = false;
    ++CurveBuild;
    LongCurves.clear();
    TrendGraphs.clear();
    Plot->clearPlottables();
    // Items (a strip's name, the figures' panel) belong to the view that made them.
    Plot->clearItems();
    Plot->plotLayout()->clear();
    Plot->setMinimumHeight(0);
    delete std::exchange(StripMargins, nullptr);  // its strips went with the layout
    switch (view()) {
        case View::CurrentVoltage:
            setTitle(CurrentVoltage.Title.isEmpty() ? "No C-V run yet" : CurrentVoltage.Title);
            buildCurves({{"C-V", &CurrentVoltage.Table, nullptr, CurrentVoltage.Figures.get()}});
            break;
        case View::Transient:
            setTitle(Transient.Title.isEmpty() ? "No transient yet" : Transient.Title);
            buildStrips(Transient.Table, kTransientStrips, Transient.Figures.get());
            break;
        case View::Trend:
            setTitle("Trend of the last 10 minutes");
            buildTrend();
            break;
        case View::Files: {
            std::vector<CurveTable> tables;
            QStringList names;
            for (int i = 0; i < FileList->count(); ++i) {
                if (FileList->item(i)->checkState() != Qt::Checked)
                    continue;
                const ResultFile& file = Files[static_cast<size_t>(i)];
                tables.push_back(
                    {FileList->item(i)->text(), file.Table.get(), file.Table, file.Figures.get()});
                names.push_back(FileList->item(i)->text());
            }
            setTitle(names.isEmpty() ? "No result file chosen" : names.join(", "));
            buildCurves(tables);
            break;
        }
    }
    auto* heading = new QCPTextElement(Plot, Title, QFont(font().family(), 11, QFont::Bold));
    Plot->plotLayout()->insertRow(0);
    Plot->plotLayout()->addElement(0, 0, heading);
    requestReplot();
}

void PlotPage::buildCurves(const std::vector<CurveTable>& tables) {
    auto* rect = new QCPAxisRect(Plot);
    Plot->plotLayout()->addElement(0, 0, rect);
    const std::string x = chosenName(XBox);
    const std::string y = chosenName(YBox);
    rect->axis(QCPAxis::atBottom)->setLabel(axisLabel(x));
    rect->axis(QCPAxis::atLeft)->setLabel(axisLabel(y));
    auto* legend = new QCPLegend;
    rect->insetLayout()->addElement(legend, Qt::AlignTop | Qt::AlignLeft);
    legend->setLayer("legend");
    bool fitted = false;
    size_t colour = 0;
    for (const CurveTable& table : tables) {
        auto* curve = new QCPCurve(rect->axis(QCPAxis::atBottom), rect->axis(QCPAxis::atLeft));
        curve->setName(table.Name);
        curve->setPen(QPen(kColours[colour++ % kColours.size()], 1.5));
        curve->addToLegend(legend);
        // One run's fit stands out in black; overlaid files' fits keep their files' colours.
        if (drawFittedCurve(
                table.Figures, x, y, rect->axis(QCPAxis::atBottom), rect->axis(QCPAxis::atLeft),
                tables.size() > 1 ? curve->pen().color() : Qt::black, table.Name + " fit", legend))
            fitted = true;
        const size_t keys = columnIndex(*table.Table, x);
        const size_t values = columnIndex(*table.Table, y);
        if (keys == kNoColumn || values == kNoColumn)
            continue;
        // A result file's long curve is thinned away from the window's thread; live runs hold
        // at most 100 samples.
        if (table.Shared && table.Table->rows() > kMostPointsWithCircles) {
            // Thinned to the pixel columns, it is drawn on them: a pen of one pixel without
            // antialiasing, which takes a third of the time of a dense curve's replot.
            curve->setPen(QPen(curve->pen().color(), 0));
            curve->setAntialiased(false);
            LongCurves.push_back({curve, table.Shared, keys, values});
            continue;
        }
        curve->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCircle, 5));
        curve->setData(toVector(table.Table->Columns[keys]),
                       toVector(table.Table->Columns[values]));
    }
    legend->setVisible(tables.size() > 1 || fitted || view() == View::Files);
    fitAxes();
    if (!LongCurves.empty()) {
        thinLongCurves(true);
        connect(rect->axis(QCPAxis::atBottom), qOverload<const QCPRange&>(&QCPAxis::rangeChanged),
                this, [this] { thinLongCurves(false); });
    }
}

void PlotPage::buildStrips(const ResultTable& table, const std::vector<std::string>& names,
                           const ResultFileFigures* figures) {
    const std::vector<double>* time = table.column(kTimeName);
    QCPAxisRect* previous = nullptr;
    int row = 0;
    // The strips' plotting areas line up whatever the width of their numbers.
    StripMargins = new QCPMarginGroup(Plot);
    for (const std::string& name : names) {
        auto* rect = new QCPAxisRect(Plot);
        rect->setMarginGroup(QCP::msLeft | QCP::msRight, StripMargins);
        Plot->plotLayout()->addElement(row++, 0, rect);
        QCPGraph* graph =
            Plot->addGraph(rect->axis(QCPAxis::atBottom), rect->axis(QCPAxis::atLeft));
        graph->setName(QString::fromStdString(name));
        graph->setPen(QPen(kColours[static_cast<size_t>(row - 1) % kColours.size()], 1.5));
        // Many strips are too narrow for an upright quantity name and more than a couple of
        // value labels: the name goes inside the strip's top left corner instead. Only the
        // lowest strip names the times, which all strips share.
        if (names.size() > kUprightNamedStrips) {
            nameInside(rect, axisLabel(name));
            rect->axis(QCPAxis::atLeft)->ticker()->setTickCount(kStripValueTicks);
        } else {
            rect->axis(QCPAxis::atLeft)->setLabel(axisLabel(name));
        }
        rect->axis(QCPAxis::atBottom)->setTickLabels(false);
        // Above the lowest strip the time axis needs no room below it.
        rect->setAutoMargins(QCP::msLeft | QCP::msRight | QCP::msTop);
        rect->setMargins(QMargins(0, 0, 0, kStripGap));
        const std::vector<double>* values = table.column(name);
        if (time != nullptr && values != nullptr)
            graph->setData(toVector(*time), toVector(*values), true);
        drawFittedCurve(figures, kTimeName, name, rect->axis(QCPAxis::atBottom),
                        rect->axis(QCPAxis::atLeft), Qt::black, axisLabel(name) + " fit", nullptr);
        if (previous != nullptr)
            connect(previous->axis(QCPAxis::atBottom),
                    qOverload<const QCPRange&>(&QCPAxis::rangeChanged),
                    rect->axis(QCPAxis::atBottom), qOverload<const QCPRange&>(&QCPAxis::setRange));
        previous = rect;
    }
    Plot->setMinimumHeight(static_cast<int>(names.size()) * kStripMinHeight + kStripsFrame);
    if (previous != nullptr) {
        previous->setAutoMargins(QCP::msAll);
        previous->axis(QCPAxis::atBottom)->setTickLabels(true);
        previous->axis(QCPAxis::atBottom)->setLabel(axisLabel(kTimeName));
    }
    fitAxes();
}

void PlotPage::requestReplot() {
    if (!ReplotTimer->isActive())
        ReplotTimer->start();
}

void PlotPage::fitToData() {
    fitAxes();
    requestReplot();
}

void PlotPage::fitAxes() {
    // A margin of 4 % keeps the points at the ends clear of the frame.
    constexpr double kMargin = 0.04;
    Plot->rescaleAxes();
    const QList<QCPAxisRect*> rects = Plot->axisRects();
    for (QCPAxisRect* rect : rects)
        for (QCPAxis* axis : rect->axes()) {
            // The strips below the first follow its time axis.
            if (rect != rects.front() && axis->axisType() == QCPAxis::atBottom)
                continue;
            const QCPRange range = axis->range();
            const double margin = range.size() > 0 ? range.size() * kMargin : 1.0;
            axis->setRange(range.lower - margin, range.upper + margin);
        }
}

bool PlotPage::eventFilter(QObject* watched, QEvent* event) {
    // A wider or narrower plot has other pixel columns to thin the long curves to.
    if (watched == Plot && event->type() == QEvent::Resize && !LongCurves.empty())
        thinLongCurves(false);
    if (watched != Plot || event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    constexpr double kStep = 0.1;
    constexpr double kZoom = 0.8;
    const int key = static_cast<QKeyEvent*>(event)->key();
    for (QCPAxisRect* rect : Plot->axisRects()) {
        QCPAxis* x = rect->axis(QCPAxis::atBottom);
        QCPAxis* y = rect->axis(QCPAxis::atLeft);
        switch (key) {
            case Qt::Key_Left:
                x->moveRange(-kStep * x->range().size());
                break;
            case Qt::Key_Right:
                x->moveRange(kStep * x->range().size());
                break;
            case Qt::Key_Up:
                y->moveRange(kStep * y->range().size());
                break;
            case Qt::Key_Down:
                y->moveRange(-kStep * y->range().size());
                break;
            case Qt::Key_Plus:
            case Qt::Key_Equal:
                x->scaleRange(kZoom);
                y->scaleRange(kZoom);
                break;
            case Qt::Key_Minus:
                x->scaleRange(1 / kZoom);
                y->scaleRange(1 / kZoom);
                break;
            case Qt::Key_Home:
                fitToData();
                return true;
            default:
                return QWidget::eventFilter(watched, event);
        }
    }
    requestReplot();
    return true;
}

void PlotPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (Stale || view() == View::Trend)
        rebuild();
}
