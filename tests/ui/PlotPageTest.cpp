// Tests of the Plot page: its place among the pages, the live curves from the run events, result
// files (hostile ones too), the trend's cost while hidden, export and its own window.
#include <qcustomplot.h>
#include <sys/stat.h>
#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "UiFixture.h"
#include "figures/ResultFileFigures.h"
#include "model/ValueFormat.h"
#include "platform/CNumeric.h"
#include "process/DataFile.h"
#include "process/ResultFileReader.h"
#include "process/RunEvents.h"
#include "store/SettingsFile.h"
#include "store/WindowPlace.h"
#include "tests/support/HangWatchdog.h"
#include "tests/ui/PlotPoints.h"
#include "ui/PlotPage.h"
#include "ui/UnitQuorinMetMain.h"

namespace {

QByteArray firstBytes(const QString& path, int count) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(count);
}

class PlotPageTest : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        ASSERT_TRUE(Folder.isValid());
        QuorinMetVars.Open(Folder.filePath("quorinmet.ini").toStdString(), "quorinmet");
        Form = std::make_unique<TForm1>(testSession());
        Form->Timer1->stop();
        Page = Form->PlotPage1;
    }

    void TearDown() override {
        Form.reset();
        QuorinMetVars.IniFile.reset();
        UiFixture::TearDown();
    }

    void showPlotPage() {
        Form->show();
        Form->PageControl1->setCurrentWidget(Form->TabSheet5);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    }

    static void notify(RunEventType type, RunKind run, int32_t index = -1,
                       const std::string& file = {}) {
        RunEvent event;
        event.Type = type;
        event.Run = run;
        event.SampleIndex = index;
        event.ResultFile = file;
        RunEvents.Notify(event);
        testSession().publishNews();
    }

    // A run of n samples as the process records it, each sample's variables set by sample(i)
    // and announced; its result file is written from the same history.
    std::string recordRun(RunKind run, int samples, const std::function<void(int)>& sample) {
        ClearAllHistory(QuorinMetDevice);
        notify(RunEventType::Started, run);
        for (int i = 0; i < samples; ++i) {
            sample(i);
            PushAllHistory(QuorinMetDevice);
            notify(RunEventType::Sample, run, i);
        }
        const bool currentVoltage = run == RunKind::CurrentVoltage;
        const std::string path =
            Folder.filePath(currentVoltage ? "record_0001.dat" : "trans_0002.dat").toStdString();
        WriteDataFile(QuorinMetDevice, path, currentVoltage ? 0 : 1, 0);
        notify(RunEventType::Ended, run, -1, path);
        return path;
    }

    std::string runCurrentVoltage(int samples) {
        return recordRun(RunKind::CurrentVoltage, samples, [](int i) {
            const float current = 2.5f * static_cast<float>(i + 1);
            Variables.ISet.SetValue(current);
            Variables.ISense.SetValue(current * 1.0013f);
            Variables.VSense.SetValue(current * 0.10071f);
        });
    }

    // A C-V run of a heater of 100 Ohm whose temperature rises by 0.2 K/mW, the power in steps of
    // 100 mW from 0; the record file holds its power, resistance and temperature and the
    // constants of the program's temperature rule.
    std::string runHeatingCurrentVoltage(int samples) {
        return recordRun(RunKind::CurrentVoltage, samples, [](int i) {
            constexpr float kRAmb = 100.0f;
            constexpr float kAlpha = 3.93f;
            constexpr float kTempAmb = 25.0f;
            constexpr float kRth = 0.2f;  // K/mW
            const float power = 100.0f * static_cast<float>(i);
            const float resistance = kRAmb * (1.0f + kAlpha / 1000.0f * kRth * power);
            Variables.ISet.SetValue(2.5f * static_cast<float>(i + 1));
            Variables.PLoad.SetValue(power);
            Variables.RDc.SetValue(resistance);
            Variables.ResSource.SetValue(0);
            Variables.Resistance.SetValue(resistance);
            Variables.RAmb.SetValue(kRAmb);
            Variables.Alpha.SetValue(kAlpha);
            Variables.TempAmb.SetValue(kTempAmb);
            Variables.TempEst.SetValue(kTempAmb + kRth * power);
        });
    }

    // A transient of 100 samples 0.1 s apart, RDc as given of the time.
    std::string runTransient(const std::function<float(float)>& rdc) {
        return recordRun(RunKind::Transient, 100, [&rdc](int i) {
            const float time = 0.1f * static_cast<float>(i);
            Variables.Time.SetValue(time);
            Variables.ISense.SetValue(12.5f - 0.01f * static_cast<float>(i));
            Variables.VSense.SetValue(1.25f + 0.003f * static_cast<float>(i));
            Variables.RDc.SetValue(rdc(time));
        });
    }

    // The drawn fits.
    std::vector<QCPGraph*> fittedCurves() const {
        std::vector<QCPGraph*> curves;
        for (int i = 0; i < Page->Plot->plottableCount(); ++i)
            if (Page->Plot->plottable(i)->objectName() == "FittedCurve")
                curves.push_back(qobject_cast<QCPGraph*>(Page->Plot->plottable(i)));
        return curves;
    }

    // Expects the drawn fit to run from the first to the last end of the fitted curve.
    static void expectEnds(const QCPGraph& drawn, const FittedCurve& fitted) {
        const Points points = pointsOf(drawn);
        ASSERT_GE(points.size(), 2u);
        EXPECT_EQ(points.front().first, fitted.From);
        EXPECT_EQ(points.back().first, fitted.To);
        EXPECT_DOUBLE_EQ(points.front().second, fitted.valueAt(fitted.From));
        EXPECT_DOUBLE_EQ(points.back().second, fitted.valueAt(fitted.To));
    }

    QString figuresShown() const { return Page->FiguresBox->toPlainText(); }

    // Result files are read on a thread of their own: waits until all asked for are in.
    void waitForFiles() const {
        ASSERT_TRUE(QTest::qWaitFor([this] { return !Page->readingFiles(); }, 20000));
    }

    void openFiles(const QStringList& paths) {
        Page->openFiles(paths);
        waitForFiles();
    }

    QCPCurve* onlyCurve() const {
        EXPECT_EQ(Page->Plot->plottableCount(), 1);
        return qobject_cast<QCPCurve*>(Page->Plot->plottable(0));
    }

    QTemporaryDir Folder;
    std::unique_ptr<TForm1> Form;
    PlotPage* Page = nullptr;
};

TEST_F(PlotPageTest, FifthPageAfterTheFourWithAccessibleControls) {
    const char* const pages[] = {"Config", "DataSet", "Process", "About", "Plot"};
    // Later pages (Plan, Runs) follow the five.
    ASSERT_GE(Form->PageControl1->count(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Form->PageControl1->tabText(i), pages[i]);
    EXPECT_EQ(Form->PageControl1->currentIndex(), 0) << "the window still opens on Config";
    for (QWidget* control : Page->findChildren<QWidget*>()) {
        if (qobject_cast<QAbstractButton*>(control) || qobject_cast<QComboBox*>(control) ||
            qobject_cast<QListWidget*>(control) || qobject_cast<QCustomPlot*>(control)) {
            EXPECT_FALSE(control->accessibleName().isEmpty())
                << control->objectName().toStdString();
            EXPECT_NE(control->focusPolicy() & Qt::TabFocus, 0)
                << control->objectName().toStdString();
        }
    }
}

TEST_F(PlotPageTest, LiveCurrentVoltageCurveEqualsTheRecordFile) {
    showPlotPage();
    const std::string path = runCurrentVoltage(4);
    EXPECT_EQ(Page->view(), PlotPage::View::CurrentVoltage);
    const ResultFileRead file = readResultFile(path);
    ASSERT_TRUE(file.complete()) << file.Problem;
    ASSERT_EQ(file.Table.rows(), 4u);
    QCPCurve* curve = onlyCurve();
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(pointsOf(*curve), filePoints(file.Table, "ISet", "VSense"));
    EXPECT_EQ(Page->title(), "record_0001.dat");
    EXPECT_EQ(curve->keyAxis()->label(), "ISet (mA)");
    EXPECT_EQ(curve->valueAxis()->label(), "VSense (V)");

    // The operator's choice of quantities: the estimated temperature over the power.
    Page->XBox->setCurrentText("PLoad");
    Page->YBox->setCurrentText("TempEst");
    curve = onlyCurve();
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(pointsOf(*curve), filePoints(file.Table, "PLoad", "TempEst"));
    EXPECT_EQ(curve->valueAxis()->label(), QString::fromUtf8("TempEst (°C)"));
}

TEST_F(PlotPageTest, TransientStripsAgainstTimeEqualTheTransientFile) {
    showPlotPage();
    // A steady rise that does not settle: no step response, no fitted curve.
    const std::string path = runTransient([](float time) { return 100.0f + 3.0f * time; });
    const ResultFileRead file = readResultFile(path);
    ASSERT_EQ(Page->view(), PlotPage::View::Transient);
    ASSERT_EQ(Page->Plot->graphCount(), 3);
    const char* const strips[] = {"ISense", "VSense", "RDc"};
    for (int g = 0; g < 3; ++g) {
        EXPECT_EQ(pointsOf(*Page->Plot->graph(g)), filePoints(file.Table, "Time", strips[g]))
            << strips[g];
    }
    EXPECT_EQ(Page->Plot->graph(2)->keyAxis()->label(), "Time (s)");
    EXPECT_EQ(Page->Plot->graph(2)->valueAxis()->label(), "RDc (Ohm)");
}

TEST_F(PlotPageTest, SessionFilesAreOfferedAndOverlaidWithALegend) {
    showPlotPage();
    runCurrentVoltage(3);
    waitForFiles();
    ASSERT_EQ(Page->FileList->count(), 1);
    EXPECT_EQ(Page->FileList->item(0)->text(), "record_0001.dat");
    EXPECT_EQ(Page->FileList->item(0)->checkState(), Qt::Unchecked) << "offered, not forced";
    const QString other = Folder.filePath("other.dat");
    QFile(QString::fromStdString(Folder.filePath("record_0001.dat").toStdString())).copy(other);
    openFiles({other});
    Page->FileList->item(0)->setCheckState(Qt::Checked);
    EXPECT_EQ(Page->view(), PlotPage::View::Files);
    EXPECT_EQ(Page->Plot->plottableCount(), 2);
    EXPECT_EQ(Page->Plot->plottable(0)->name(), "record_0001.dat");
    EXPECT_EQ(Page->Plot->plottable(1)->name(), "other.dat");
    EXPECT_TRUE(Errors.empty());
}

// Each file as a careless or unlucky operator might pick it: a message that names the file and
// its first bad line, or none where the file is fine, and what was valid of it plotted.
TEST_F(PlotPageTest, HostileFilesOpenWithAMessageNamingFileAndLine) {
    showPlotPage();
    struct Hostile {
        const char* Name;
        QByteArray Bytes;
        const char* Message;  // nullptr: no message
        int Plotted;          // points plotted of it
    };
    QByteArray manyNames;
    for (int i = 0; i < 200'000; ++i)
        manyNames += "V" + QByteArray::number(i) + "\t";
    const Hostile files[] = {
        {"picture.dat", QByteArray("\x89PNG\r\n\x1a\n\0\0\0", 11), "picture.dat: not a result file",
         0},
        {"cut.dat", "ISet\tVSense\t\r\n2.5\t0.251\t\r\n5.0\t0.5", "cut.dat, line 3: the file ends",
         1},
        {"nan.dat", "ISet\tVSense\t\r\n2.5\t0.251\t\r\n5.0\tnan\t\r\n", "nan.dat, line 3: \"nan\"",
         1},
        {"empty.dat", "", "empty.dat: the file is empty", 0},
        {"header.dat", "ISet\tVSense\t\r\n", "header.dat: no samples, only the header line", 0},
        {"hex.dat", "ISet\tVSense\t\r\n2.5\t0.251\t\r\n5.0\t0x10\t\r\n",
         "hex.dat, line 3: \"0x10\" in column VSense", 1},
        {"blank.dat", "ISet\tVSense\t\r\n2.5\t 1\t\r\n", "blank.dat, line 2: \" 1\"", 0},
        {"columns.dat", manyNames + "\r\n", "columns.dat, line 1: not a result file", 0},
        {"bom.dat", "\xEF\xBB\xBFISet\tVSense\t\r\n2.5\t0.251\t\r\n5.0\t0.5\t\r\n", nullptr, 2},
        {"blankend.dat", "ISet\tVSense\t\r\n2.5\t0.251\t\r\n\r\n", nullptr, 1},
    };
    for (const Hostile& hostile : files) {
        QFile file(Folder.filePath(hostile.Name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(hostile.Bytes);
        file.close();
        Errors.clear();
        openFiles({file.fileName()});
        if (hostile.Message == nullptr) {
            EXPECT_TRUE(Errors.empty()) << hostile.Name << ": " << Errors.front().toStdString();
        } else {
            ASSERT_EQ(Errors.size(), 1u) << hostile.Name;
            EXPECT_TRUE(Errors.front().contains(hostile.Message)) << Errors.front().toStdString();
        }
        int plotted = 0;
        for (int i = 0; i < Page->Plot->plottableCount(); ++i)
            if (Page->Plot->plottable(i)->name() == hostile.Name)
                plotted = static_cast<int>(
                    pointsOf(*qobject_cast<QCPCurve*>(Page->Plot->plottable(i))).size());
        EXPECT_EQ(plotted, hostile.Plotted) << hostile.Name;
    }
    EXPECT_LT(Page->XBox->count(), 10) << "no box of 200,000 names";
}

// A FIFO picked in the dialog blocked the window for ever: now it is refused at the open.
TEST_F(PlotPageTest, AFifoIsRefusedWithoutWaiting) {
    showPlotPage();
    const QString fifo = Folder.filePath("fifo.dat");
    ASSERT_EQ(mkfifo(fifo.toLocal8Bit().constData(), 0644), 0);
    const HangWatchdog watchdog("opening " + fifo.toStdString(), kHangLimit);
    openFiles({fifo});
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_EQ(Errors.front(), "Unable to read " + fifo + ": a FIFO, not a regular file");
    EXPECT_EQ(Page->FileList->count(), 0);
}

// Names are Windows-1252 as the writer writes them: shown as such, and plotted when chosen.
TEST_F(PlotPageTest, HeaderNamesInWindows1252AreShownAndPlotted) {
    showPlotPage();
    const QString path = Folder.filePath("latin.dat");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("ISet\tV\xB5Sense\t\r\n2.5\t0.25\t\r\n5.0\t0.5\t\r\n");
    file.close();
    openFiles({path});
    EXPECT_TRUE(Errors.empty());
    Page->YBox->setCurrentText(QString::fromUtf8("V\u00B5Sense"));
    ASSERT_EQ(Page->YBox->currentText(), QString::fromUtf8("V\u00B5Sense"));
    QCPCurve* curve = onlyCurve();
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(pointsOf(*curve), (Points{{2.5, 0.25}, {5.0, 0.5}}));
    EXPECT_EQ(curve->valueAxis()->label(), QString::fromUtf8("V\u00B5Sense"));
}

// While files are read the progress shows below the list with Cancel beside it; Cancel stops
// the file being read and drops those waiting, and a later open reads again.
TEST_F(PlotPageTest, CancelStopsTheReadingAndDropsTheFilesWaiting) {
    showPlotPage();
    QByteArray rows = "Time\tVSense\t\r\n";
    for (int i = 0; i < 150'000; ++i)
        rows += QByteArray::number(i) + ".5\t-0.125\t\r\n";
    QStringList paths;
    for (const char* name : {"a.dat", "b.dat", "c.dat", "d.dat"}) {
        QFile file(Folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(rows);
        paths.push_back(file.fileName());
    }
    Page->openFiles(paths);
    EXPECT_TRUE(Page->ReadProgress->isVisible());
    EXPECT_TRUE(Page->CancelButton->isVisible());
    QTest::mouseClick(Page->CancelButton, Qt::LeftButton);
    waitForFiles();
    EXPECT_LE(Page->FileList->count(), 1) << "the files waiting were read";
    EXPECT_TRUE(Errors.empty());
    EXPECT_FALSE(Page->ReadProgress->isVisible());
    EXPECT_FALSE(Page->CancelButton->isVisible());

    const int before = Page->FileList->count();
    openFiles({paths.back()});
    EXPECT_EQ(Page->FileList->count(), before + 1);
}

// A file of many rows draws its curve thinned to the plot's pixel columns: the ends and every
// column's extent stay, and a zoom thins again for the new range.
TEST_F(PlotPageTest, LongCurvesAreThinnedToThePixelsAndAgainAfterAZoom) {
    showPlotPage();
    constexpr int kRows = 100'000;
    QByteArray rows = "ISet\tVSense\t\r\n";
    for (int i = 0; i < kRows; ++i)
        rows += QByteArray::number(i) + "\t" + QByteArray::number(i % 101) + "\t\r\n";
    QFile file(Folder.filePath("long.dat"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(rows);
    file.close();
    openFiles({file.fileName()});
    QCPCurve* curve = onlyCurve();
    ASSERT_NE(curve, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([curve] { return !curve->data()->isEmpty(); }, 5000));
    const Points drawn = pointsOf(*curve);
    EXPECT_LE(drawn.size(), thinnedPointBound(Page->Plot->width()));
    EXPECT_EQ(drawn.front(), (std::pair<double, double>{0, 0}));
    EXPECT_EQ(drawn.back(), (std::pair<double, double>{kRows - 1, (kRows - 1) % 101}));
    const auto [lowest, highest] =
        std::minmax_element(drawn.begin(), drawn.end(),
                            [](const auto& a, const auto& b) { return a.second < b.second; });
    EXPECT_EQ(lowest->second, 0);
    EXPECT_EQ(highest->second, 100);
    const QCPRange fitted = curve->keyAxis()->range();
    EXPECT_LT(fitted.lower, 0);
    EXPECT_GT(fitted.upper, kRows - 1);

    // Zoomed to a tenth, most of the thinned points lie in the view.
    Page->Plot->setFocus();
    for (int i = 0; i < 10; ++i)
        QTest::keyClick(Page->Plot, Qt::Key_Plus);
    const auto inView = [curve] {
        const QCPRange view = curve->keyAxis()->range();
        const Points points = pointsOf(*curve);
        return std::count_if(points.begin(), points.end(), [&view](const auto& p) {
                   return view.contains(p.first);
               }) > static_cast<long>(points.size()) * 9 / 10;
    };
    EXPECT_TRUE(QTest::qWaitFor(inView, 5000));
}

TEST_F(PlotPageTest, KeysMoveAndZoomThePlotAndHomeFitsIt) {
    showPlotPage();
    runCurrentVoltage(4);
    QCPAxis* x = onlyCurve()->keyAxis();
    const QCPRange fitted = x->range();
    Page->Plot->setFocus();
    QTest::keyClick(Page->Plot, Qt::Key_Right);
    EXPECT_GT(x->range().lower, fitted.lower);
    QTest::keyClick(Page->Plot, Qt::Key_Plus);
    EXPECT_LT(x->range().size(), fitted.size());
    QTest::keyClick(Page->Plot, Qt::Key_Home);
    EXPECT_EQ(x->range(), fitted);
}

TEST_F(PlotPageTest, ExportWritesPngPdfAndSvg) {
    showPlotPage();
    runCurrentVoltage(4);
    const std::tuple<PlotPage::ExportFormat, const char*, QByteArray> cases[] = {
        {PlotPage::ExportFormat::Png, "cv.png", QByteArray("\x89PNG\r\n\x1a\n")},
        {PlotPage::ExportFormat::Pdf, "cv.pdf", QByteArray("%PDF-")},
        {PlotPage::ExportFormat::Svg, "cv.svg", QByteArray("<?xml")},
    };
    for (const auto& [format, name, magic] : cases) {
        const QString path = Folder.filePath(name);
        EXPECT_TRUE(Page->exportTo(path, format)) << name;
        EXPECT_EQ(firstBytes(path, static_cast<int>(magic.size())), magic) << name;
    }
    EXPECT_TRUE(firstBytes(Folder.filePath("cv.svg"), 400).contains("<svg"));
}

// A PNG for print is 16 cm wide at 300 dots per inch unless another width is chosen.
TEST_F(PlotPageTest, PngIsForPrintUnlessAnotherWidthIsChosen) {
    showPlotPage();
    runCurrentVoltage(4);
    const struct {
        const char* Size;
        int Width;  // pixels; 0: the plot's on the screen
        int DotsPerMetre;
    } cases[] = {{"16 cm", 1890, 11811}, {"8 cm", 945, 11811}, {"Screen", 0, 3780}};
    for (const auto& c : cases) {
        Page->PngSizeBox->setCurrentText(c.Size);
        const QString path = Folder.filePath(QString("cv-%1.png").arg(c.Size));
        ASSERT_TRUE(Page->exportTo(path, PlotPage::ExportFormat::Png)) << c.Size;
        const QImage image(path);
        if (c.Width > 0)
            EXPECT_EQ(image.width(), c.Width) << c.Size;
        else  // as wide as the plot, or the figures panel below it where that is wider
            EXPECT_GE(image.width(), Page->Plot->width()) << c.Size;
        EXPECT_EQ(image.dotsPerMeterX(), c.DotsPerMetre) << c.Size;
    }
    EXPECT_EQ(Page->PngSizeBox->accessibleName(), "PNG size");
}

// A figure that cannot be written says why; a FIFO chosen in the dialog neither blocks the
// window nor gets the figure.
TEST_F(PlotPageTest, ExportWhereItCannotGoSaysWhy) {
    showPlotPage();
    runCurrentVoltage(4);
    const QString fifo = Folder.filePath("figure.fifo");
    ASSERT_EQ(mkfifo(fifo.toLocal8Bit().constData(), 0644), 0);
    const QString missing = Folder.filePath("missing/folder/cv.png");
    const std::pair<QString, QString> cases[] = {
        {missing, "Unable to write to " + missing + ": No such file or directory"},
        {fifo, "Unable to write to " + fifo + ": a FIFO, not a regular file"},
    };
    for (const auto& [path, message] : cases) {
        Errors.clear();
        const HangWatchdog watchdog("export to " + path.toStdString(), kHangLimit);
        EXPECT_FALSE(Page->exportTo(path, PlotPage::ExportFormat::Png));
        ASSERT_EQ(Errors.size(), 1u);
        EXPECT_EQ(Errors.front(), message);
    }
}

TEST_F(PlotPageTest, ExportButtonsAskForANameFromTheTitle) {
    showPlotPage();
    runCurrentVoltage(2);
    QString suggested;
    Page->SaveFileDialog = [&](const QString& name, const QString&) {
        suggested = name;
        return Folder.filePath("button.pdf");
    };
    Page->PdfButton->setFocus();
    QTest::keyClick(Page->PdfButton, Qt::Key_Space);
    EXPECT_EQ(suggested, "record_0001.pdf") << "the result file's stem";
    EXPECT_EQ(firstBytes(Folder.filePath("button.pdf"), 5), QByteArray("%PDF-"));
}

// After a C-V run the fit is drawn over the measured power where the view shows the quantity it
// fits, and the box beside the plot tells the figures.
TEST_F(PlotPageTest, CvFitIsDrawnOverTheMeasuredPowerWithTheFiguresBeside) {
    showPlotPage();
    EXPECT_EQ(Page->FiguresBox->accessibleName(), "Heater figures");
    EXPECT_TRUE(Page->FiguresBox->isReadOnly());
    const std::string path = runHeatingCurrentVoltage(10);
    const ResultFileFigures expected = figuresOfResultFile(path, {});
    ASSERT_TRUE(expected.Figures) << expected.Problem;
    const ResultFileRead file = readResultFile(path);
    Page->XBox->setCurrentText("PLoad");
    struct Case {
        const char* Y;
        const char* Fitted;  // nullptr: no fit of it
    };
    for (const Case& c :
         {Case{"TempEst", "TempEst"}, Case{"RDc", "Resistance"}, Case{"VSense", nullptr}}) {
        Page->YBox->setCurrentText(c.Y);
        const std::vector<QCPGraph*> drawn = fittedCurves();
        if (c.Fitted == nullptr) {
            EXPECT_TRUE(drawn.empty()) << c.Y;
            continue;
        }
        ASSERT_EQ(drawn.size(), 1u) << c.Y;
        const FittedCurve* fitted = expected.Figures->curve("PLoad", c.Fitted);
        ASSERT_NE(fitted, nullptr) << c.Y;
        expectEnds(*drawn.front(), *fitted);
        // From the lowest to the highest power measured, through the samples at both ends.
        const Points samples = filePoints(file.Table, "PLoad", c.Y);
        EXPECT_EQ(fitted->From, samples.front().first);
        EXPECT_EQ(fitted->To, samples.back().first);
        EXPECT_NEAR(pointsOf(*drawn.front()).back().second, samples.back().second, 0.5) << c.Y;
    }
    Page->XBox->setCurrentText("ISet");
    EXPECT_TRUE(fittedCurves().empty()) << "the fit is over PLoad";

    const QString shown = figuresShown();
    EXPECT_TRUE(shown.startsWith("Heater figures of record_0001.dat\n")) << shown.toStdString();
    for (const char* line : {"thermal resistance: 0.2", "resistance at zero power: 100.0",
                             "curve over TempEst: the fitted straight line over PLoad"})
        EXPECT_TRUE(shown.contains(QString::fromUtf8(line))) << line << "\n" << shown.toStdString();

    // A new run has no figures until it ends.
    notify(RunEventType::Started, RunKind::CurrentVoltage);
    EXPECT_TRUE(figuresShown().contains("None yet")) << figuresShown().toStdString();
    EXPECT_TRUE(fittedCurves().empty());
}

TEST_F(PlotPageTest, TransientFitIsDrawnOnTheRDcStripWithTheApparentTimeConstant) {
    showPlotPage();
    const std::string path =
        runTransient([](float time) { return 120.0f - 20.0f * std::exp(-time / 2.0f); });
    const ResultFileFigures expected = figuresOfResultFile(path, {});
    ASSERT_TRUE(expected.Figures) << expected.Problem;
    const FittedCurve* fitted = expected.Figures->curve("Time", "RDc");
    ASSERT_NE(fitted, nullptr);
    const std::vector<QCPGraph*> drawn = fittedCurves();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn.front()->valueAxis(), Page->Plot->graph(2)->valueAxis()) << "the RDc strip";
    expectEnds(*drawn.front(), *fitted);
    const Points samples = filePoints(readResultFile(path).Table, "Time", "RDc");
    EXPECT_EQ(fitted->From, samples.front().first);
    EXPECT_EQ(fitted->To, samples.back().first);
    EXPECT_NEAR(pointsOf(*drawn.front()).front().second, samples.front().second, 0.01);
    EXPECT_NEAR(pointsOf(*drawn.front()).back().second, samples.back().second, 0.01);

    const QString shown = figuresShown();
    for (const char* line : {"time constant: 2.0", "final resistance: 120.0",
                             "with the apparent time constant, not the thermal one"})
        EXPECT_TRUE(shown.contains(QString::fromUtf8(line))) << line << "\n" << shown.toStdString();
}

// Files that carry no fit tell why in the box and draw no curve; with several overlaid the box
// tells the selected file's figures, else the last one's; none holds the window while read.
TEST_F(PlotPageTest, ResultFilesShowTheirFiguresOrWhyThereAreNone) {
    showPlotPage();
    const std::string transient =
        runTransient([](float time) { return 120.0f - 20.0f * std::exp(-time / 2.0f); });
    struct Hostile {
        const char* Name;
        QByteArray Bytes;
        const char* Reason;
    };
    // More samples than any run records: not fitted, which would keep the reading thread long.
    QByteArray many = "Time\tRDc\t\r\n";
    for (int i = 0; i <= 20'000; ++i)
        many += QByteArray::number(i) + "\t" + QByteArray::number(100 + i % 7) + "\t\r\n";
    const Hostile files[] = {
        {"many.dat", many, "the file holds 20001 samples, more than the 20000 fitted here"},
        {"flat.dat",
         "Time\tRDc\t\r\n1\t100\t\r\n2\t100\t\r\n3\t100\t\r\n4\t100\t\r\n5\t100\t\r\n6\t100\t\r\n",
         "no time constant: the resistance did not change by more than its noise"},
        {"short.dat", "Time\tRDc\t\r\n1\t100\t\r\n2\t105\t\r\n",
         "no time constant: only 2 usable samples, at least 6 needed"},
        {"nan.dat", "Time\tRDc\t\r\n1\t100\t\r\n2\tnan\t\r\n",
         "no time constant: only 1 usable samples, at least 6 needed"},
        {"cvflat.dat", "ISet\tPLoad\tRDc\t\r\n1\t5\t100\t\r\n2\t5\t101\t\r\n3\t5\t102\t\r\n",
         "no thermal resistance: the power did not change"},
        {"other.dat", "A\tB\t\r\n1\t2\t\r\n", "neither a record file"},
    };
    QStringList paths;
    for (const Hostile& hostile : files) {
        QFile file(Folder.filePath(hostile.Name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(hostile.Bytes);
        paths.push_back(file.fileName());
    }
    // Many files at once: the window goes on while they are read and fitted.
    for (int i = 0; i < 12; ++i) {
        paths.push_back(Folder.filePath(QString("copy_%1.dat").arg(i)));
        ASSERT_TRUE(QFile::copy(QString::fromStdString(transient), paths.back()));
    }
    Page->openFiles(paths);
    EXPECT_TRUE(Page->readingFiles());
    waitForFiles();
    ASSERT_EQ(Page->FileList->count(), 1 + static_cast<int>(paths.size()));
    Page->XBox->setCurrentText("Time");
    Page->YBox->setCurrentText("RDc");
    EXPECT_TRUE(figuresShown().startsWith("Heater figures of copy_11.dat\n"))
        << "the last one overlaid: " << figuresShown().toStdString();
    EXPECT_EQ(fittedCurves().size(), 12u) << "one for each copy of the transient, no more";

    for (const Hostile& hostile : files) {
        const QList<QListWidgetItem*> items =
            Page->FileList->findItems(hostile.Name, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << hostile.Name;
        Page->FileList->setCurrentItem(items.front());
        const QString shown = figuresShown();
        EXPECT_TRUE(shown.startsWith(QString("Heater figures of ") + hostile.Name))
            << shown.toStdString();
        EXPECT_TRUE(shown.contains(hostile.Reason)) << hostile.Name << ": " << shown.toStdString();
        // Below the heading, which names the file.
        const QString figures = shown.section('\n', 1);
        for (const char* number : {"nan", "inf"})
            EXPECT_FALSE(figures.contains(number, Qt::CaseInsensitive)) << shown.toStdString();
    }
}

// An exported plot alone documents the run: the fit drawn and the figures in a panel below it;
// the screen's plot has no panel after.
TEST_F(PlotPageTest, ExportCarriesTheFitAndTheFigures) {
    showPlotPage();
    runHeatingCurrentVoltage(10);
    Page->XBox->setCurrentText("PLoad");
    Page->YBox->setCurrentText("TempEst");
    ASSERT_EQ(fittedCurves().size(), 1u);
    const int elements = Page->Plot->plotLayout()->elementCount();
    const QString svg = Folder.filePath("cv.svg");
    ASSERT_TRUE(Page->exportTo(svg, PlotPage::ExportFormat::Svg));
    const QByteArray drawing = firstBytes(svg, 10'000'000);
    for (const char* text :
         {"Heater figures of record_0001.dat", "thermal resistance: 0.2", "curve over TempEst"})
        EXPECT_TRUE(drawing.contains(text)) << text;
    EXPECT_TRUE(drawing.contains("stroke-dasharray")) << "the fit is drawn dashed";
    EXPECT_EQ(Page->Plot->plotLayout()->elementCount(), elements);

    const QString png = Folder.filePath("cv.png");
    ASSERT_TRUE(Page->exportTo(png, PlotPage::ExportFormat::Png));
    EXPECT_GT(QImage(png).height(), Page->Plot->height()) << "the panel below the plot";
    Page->copyToClipboard();
    EXPECT_GT(QApplication::clipboard()->pixmap().height(), Page->Plot->height());
    EXPECT_EQ(Page->Plot->plotLayout()->elementCount(), elements);
}

TEST_F(PlotPageTest, TheFiguresBoxSaysWhatItWaitsFor) {
    showPlotPage();
    const struct {
        PlotPage::View View;
        const char* Text;
    } cases[] = {
        {PlotPage::View::CurrentVoltage,
         "Heater figures\nNone yet: they are fitted to the samples when the run ends.\n"},
        {PlotPage::View::Transient,
         "Heater figures\nNone yet: they are fitted to the samples when the run ends.\n"},
        {PlotPage::View::Files,
         "Heater figures\nTick or select a result file to see its figures.\n"},
    };
    for (const auto& c : cases) {
        Page->showView(c.View);
        EXPECT_EQ(figuresShown().toStdString(), c.Text);
    }
}

// Ten strips in the page's few hundred pixels were squashed to a single value label each, and
// their names stayed drawn over the next view.
TEST_F(PlotPageTest, TrendStripsKeepTheirHeightScrollAndLeaveNothingBehind) {
    showPlotPage();
    Page->showView(PlotPage::View::Trend);
    for (int i = 0; i < 10; ++i) {
        Now += 20;
        Variables.ISet.SetValue(static_cast<float>(i));
        testSession().publishCycleNews();
    }
    Page->Plot->replot();
    const QList<QCPAxisRect*> strips = Page->Plot->axisRects();
    ASSERT_GT(strips.size(), 5) << "the General group's panels";
    for (QCPAxisRect* strip : strips) {
        EXPECT_GE(strip->height(), 48);
        EXPECT_GE(strip->axis(QCPAxis::atLeft)->tickVector().size(), 3);
    }
    EXPECT_GT(Page->Plot->height(), Page->PlotScroll->viewport()->height()) << "they scroll";
    EXPECT_EQ(Page->Plot->itemCount(), strips.size()) << "one name a strip";

    Page->showView(PlotPage::View::CurrentVoltage);
    Page->Plot->replot();
    EXPECT_EQ(Page->Plot->itemCount(), 0) << "the strips' names went with them";
    EXPECT_TRUE(QTest::qWaitFor([this] {
        return Page->Plot->height() <= Page->PlotScroll->viewport()->height();
    })) << "one plot fits";
}

TEST_F(PlotPageTest, TrendKeepsItsHistoryHiddenAndDrawsOnlyWhenShown) {
    Form->show();
    Page->showView(PlotPage::View::Trend);
    ASSERT_FALSE(Page->isVisible());
    for (int i = 0; i < 50; ++i) {
        Now += 20;
        Variables.ISet.SetValue(static_cast<float>(i));
        testSession().publishCycleNews();
    }
    QTest::qWait(100);
    EXPECT_EQ(Page->Replots, 0) << "nothing drawn while hidden";

    showPlotPage();
    // The panels show the General group; ISet is one of them.
    QCPGraph* iset = nullptr;
    for (int g = 0; g < Page->Plot->graphCount(); ++g)
        if (Page->Plot->graph(g)->name() == "ISet")
            iset = Page->Plot->graph(g);
    ASSERT_NE(iset, nullptr);
    EXPECT_EQ(iset->data()->size(), 50) << "the history gathered while hidden";
    ASSERT_TRUE(QTest::qWaitFor([this] { return Page->Replots > 0; }, 2000));

    // Rows wait in the ring until the newest one reaches the next pixel of the time axis
    // (10 minutes over a few hundred pixels), then go into the strips together.
    Now += 20;
    Variables.ISet.SetValue(99.0f);
    testSession().publishCycleNews();
    EXPECT_EQ(iset->data()->size(), 50) << "a tick later, less than a pixel on";
    Now += 10000;
    Variables.ISet.SetValue(100.0f);
    testSession().publishCycleNews();
    ASSERT_EQ(iset->data()->size(), 52);
    EXPECT_EQ((iset->data()->constEnd() - 2)->value, 99.0);
    EXPECT_EQ((iset->data()->constEnd() - 1)->value, 100.0);
    const int replots = Page->Replots;
    ASSERT_TRUE(QTest::qWaitFor([&] { return Page->Replots > replots; }, 2000));
}

// The trend follows the panels into every group, not only the seven named ones: group 7 is
// TabMask bit 7 (it was taken modulo 7, giving the General group's strips).
TEST_F(PlotPageTest, TrendFollowsTheGroupsBeyondTheNamedOnes) {
    Variables.Time.TabMask |= 1 << 7;
    Variables.RAmb.TabMask |= 1 << 8;
    Variables.PLoad.TabMask |= 1 << 8;
    Variables.LoopQuery.TabMask |= static_cast<int32_t>(0x80000000u);
    showPlotPage();
    Page->showView(PlotPage::View::Trend);
    ASSERT_TRUE(Page->FollowPanels->isChecked());

    struct Case {
        int32_t Group;
        std::vector<std::string> Strips;
    };
    const Case cases[] = {
        {7, {"Time"}},
        {8, {"PLoad", "RAmb"}},  // in list order
        {39, {"Time"}},          // modulo 32, as the panels choose
        {-1, {"LoopQuery"}},     // a cleared group selection: bit 31
        {6, {"Settling", "Time", "Points", "Progress"}},
    };
    for (const Case& c : cases) {
        Settings.ActPage = c.Group;
        Now += 20;
        testSession().publishCycleNews();
        std::vector<std::string> checked;
        for (int i = 0; i < Page->TrendList->count(); ++i)
            if (Page->TrendList->item(i)->checkState() == Qt::Checked)
                checked.push_back(Page->TrendList->item(i)->text().toStdString());
        std::vector<std::string> strips;
        for (int g = 0; g < Page->Plot->graphCount(); ++g)
            strips.push_back(Page->Plot->graph(g)->name().toStdString());
        EXPECT_EQ(checked, c.Strips) << "group " << c.Group;
        EXPECT_EQ(strips, c.Strips) << "group " << c.Group;
    }
}

TEST_F(PlotPageTest, OwnWindowKeepsItsPlaceUnderNewKeys) {
    showPlotPage();
    QTest::mouseClick(Page->WindowButton, Qt::LeftButton);
    ASSERT_TRUE(Page->inOwnWindow());
    QWidget* window = Page->window();
    ASSERT_NE(window, Form.get());
    window->setGeometry(40, 50, 700, 500);
    window->close();
    EXPECT_FALSE(Page->inOwnWindow());
    EXPECT_EQ(Page->parentWidget(), Form->TabSheet5);
    const WindowPlace place = ReadWindowPlace(QuorinMetVars, "PlotWindow");
    EXPECT_EQ(place.Width, 700);
    EXPECT_EQ(place.Height, 500);

    Page->openOwnWindow();
    EXPECT_EQ(Page->window()->size(), QSize(700, 500)) << "placed where it was";
    Page->showView(PlotPage::View::Trend);
    Form->close();
    EXPECT_FALSE(Page->inOwnWindow()) << "closing the program takes the plot back";
    EXPECT_EQ(ReadWindowPlace(QuorinMetVars, "PlotWindow").Open, 1);

    // The next start shows the plot as it was left.
    Form.reset();
    Form = std::make_unique<TForm1>(testSession());
    Form->Timer1->stop();
    Page = Form->PlotPage1;
    EXPECT_TRUE(Page->inOwnWindow());
    EXPECT_EQ(Page->view(), PlotPage::View::Trend);
    EXPECT_EQ(Page->window()->size(), QSize(700, 500));
}

}  // namespace
