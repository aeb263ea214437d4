// The Plot page's figures: PNG, PDF and SVG files and the clipboard.
#include <qcustomplot.h>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QPdfWriter>
#include <QSvgGenerator>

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

}  // namespace

// The figure is drawn into memory and written by the one file helper, so a FIFO or a device
// chosen in the dialog is refused rather than written into.
bool PlotPage::exportTo(const QString& path, ExportFormat format) {
    if (Stale)
        build();
    const bool laidOut =
        Plot->width() >= kMinimumFigureSide && Plot->height() >= kMinimumFigureSide;
    const int width = laidOut ? Plot->width() : kFigureWidth;
    const int height = laidOut ? Plot->height() : kFigureHeight;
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
    QApplication::clipboard()->setPixmap(Plot->toPixmap());
}
