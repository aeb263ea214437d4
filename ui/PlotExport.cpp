// The Plot page's figures: PNG, PDF and SVG files and the clipboard, each with the heater
// figures in a panel below the plot.
#include <qcustomplot.h>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QComboBox>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSvgGenerator>
#include <algorithm>
#include <cmath>

#include "ui/ChosenFile.h"
#include "ui/ErrorBox.h"
#include "ui/PlotPage.h"

namespace {

// Size of a figure when the plot has not been laid out on screen yet.
constexpr int kFigureWidth = 800;
constexpr int kFigureHeight = 600;
constexpr int kMinimumFigureSide = 100;
// A pixel of the plot is a point of the PDF page, as the plot's own PDF export makes it.
constexpr int kPdfResolution = 72;
// 96 dots per inch in the header of a PNG as on the screen, 300 in one for print.
constexpr double kScreenDotsPerInch = 96;
constexpr double kPrintDotsPerInch = 300;
constexpr double kCentimetresPerInch = 2.54;
constexpr double kInchesPerMetre = 100 / kCentimetresPerInch;
constexpr int kPanelPointSize = 8;

// The heater figures as a panel below the plot while it is drawn for export, so that the figure
// alone documents the run; on the screen the box beside the plot tells them instead.
class FiguresPanel {
public:
    FiguresPanel(QCustomPlot* plot, const QString& text) : Plot(plot) {
        if (text.isEmpty())
            return;
        Panel =
            new QCPTextElement(plot, text.trimmed(), QFont(plot->font().family(), kPanelPointSize));
        Panel->setObjectName("FiguresPanel");
        Panel->setTextFlags(Qt::AlignLeft | Qt::AlignTop);
        plot->plotLayout()->addElement(plot->plotLayout()->rowCount(), 0, Panel);
        Size = static_cast<QCPLayoutElement*>(Panel)->minimumOuterSizeHint();
    }
    ~FiguresPanel() {
        if (Panel == nullptr)
            return;
        Plot->plotLayout()->remove(Panel);
        Plot->plotLayout()->simplify();
    }
    FiguresPanel(const FiguresPanel&) = delete;
    FiguresPanel& operator=(const FiguresPanel&) = delete;

    // The figure's size that holds the plot of that size and the panel below it whole.
    QSize around(int width, int height) const {
        return {std::max(width, Size.width()), height + Size.height()};
    }

private:
    QCustomPlot* Plot;
    QCPTextElement* Panel = nullptr;
    QSize Size{0, 0};
};

}  // namespace

// The figure is drawn into memory and written by the one file helper, so a FIFO or a device
// chosen in the dialog is refused rather than written into.
bool PlotPage::exportTo(const QString& path, ExportFormat format) {
    if (Stale)
        build();
    const bool laidOut =
        Plot->width() >= kMinimumFigureSide && Plot->height() >= kMinimumFigureSide;
    const FiguresPanel panel(Plot, figuresBoxText());
    const QSize size = panel.around(laidOut ? Plot->width() : kFigureWidth,
                                    laidOut ? Plot->height() : kFigureHeight);
    const int width = size.width();
    const int height = size.height();
    QBuffer figure;
    figure.open(QIODevice::WriteOnly);
    bool drawn = false;
    switch (format) {
        case ExportFormat::Png: {
            // For print the plot's layout is kept and drawn larger: lines and texts grow with it.
            const double widthCm = PngSizeBox->currentData().toDouble();
            const double dotsPerInch = widthCm > 0 ? kPrintDotsPerInch : kScreenDotsPerInch;
            const double scale =
                widthCm > 0 ? widthCm / kCentimetresPerInch * kPrintDotsPerInch / width : 1.0;
            QImage image = Plot->toPixmap(width, height, scale).toImage();
            const int dotsPerMetre = static_cast<int>(std::lround(dotsPerInch * kInchesPerMetre));
            image.setDotsPerMeterX(dotsPerMetre);
            image.setDotsPerMeterY(dotsPerMetre);
            drawn = image.save(&figure, "PNG");
            break;
        }
        case ExportFormat::Pdf: {
            QPdfWriter pdf(&figure);
            pdf.setCreator("QuorinMet");
            pdf.setTitle(Title);
            pdf.setResolution(kPdfResolution);
            pdf.setPageLayout(QPageLayout(QPageSize(QSizeF(width, height), QPageSize::Point,
                                                    QString(), QPageSize::ExactMatch),
                                          QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
            QCPPainter painter;
            if (painter.begin(&pdf)) {
                painter.setMode(QCPPainter::pmVectorized);
                Plot->toPainter(&painter, width, height);
                drawn = painter.end();
            }
            break;
        }
        case ExportFormat::Svg: {
            QSvgGenerator svg;
            svg.setOutputDevice(&figure);
            svg.setSize(QSize(width, height));
            svg.setViewBox(QRect(0, 0, width, height));
            svg.setTitle(Title);
            QCPPainter painter;
            if (painter.begin(&svg)) {
                Plot->toPainter(&painter, width, height);
                drawn = painter.end();
            }
            break;
        }
    }
    // The screen's plot is laid out again without the panel.
    requestReplot();
    if (!drawn || figure.data().isEmpty()) {
        showErrorBox(QString("Unable to draw the figure for %1").arg(path));
        return false;
    }
    const QByteArray& bytes = figure.data();
    return saveChosenFile(path, std::string_view(bytes.constData(), bytes.size()));
}

QString PlotPage::exportName(const QString& extension) const {
    QString name = Title;
    // "record_0001.dat" and "a.dat, b.dat" give their stems.
    name.remove(QRegularExpression("\\.dat(?=$|,)", QRegularExpression::CaseInsensitiveOption));
    name.replace(QRegularExpression("[^A-Za-z0-9_.-]+"), "_");
    return name + extension;
}

void PlotPage::copyToClipboard() {
    if (Stale)
        build();
    const FiguresPanel panel(Plot, figuresBoxText());
    const QSize size = panel.around(Plot->width(), Plot->height());
    QApplication::clipboard()->setPixmap(Plot->toPixmap(size.width(), size.height()));
    requestReplot();
}
