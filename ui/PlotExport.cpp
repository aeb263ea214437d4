// The Plot page's figures: PNG, PDF and SVG files and the clipboard, each with the heater
// figures in a panel below the plot.
#include <qcustomplot.h>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QPdfWriter>
#include <QSvgGenerator>
#include <algorithm>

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
// 96 dots per inch in the PNG's header.
constexpr int kDotsPerMeter = 3780;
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
            QImage image = Plot->toPixmap(width, height).toImage();
            image.setDotsPerMeterX(kDotsPerMeter);
            image.setDotsPerMeterY(kDotsPerMeter);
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

void PlotPage::copyToClipboard() {
    if (Stale)
        build();
    const FiguresPanel panel(Plot, figuresBoxText());
    const QSize size = panel.around(Plot->width(), Plot->height());
    QApplication::clipboard()->setPixmap(Plot->toPixmap(size.width(), size.height()));
    requestReplot();
}
