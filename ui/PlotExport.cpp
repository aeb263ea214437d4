// The Plot page's figures: PNG, PDF and SVG files and the clipboard.
#include <qcustomplot.h>
#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QSvgGenerator>

#include "ui/ErrorBox.h"
#include "ui/PlotPage.h"

namespace {

// Size of a figure when the plot has not been laid out on screen yet.
constexpr int kFigureWidth = 800;
constexpr int kFigureHeight = 600;
constexpr int kMinimumFigureSide = 100;

}  // namespace

bool PlotPage::exportTo(const QString& path, ExportFormat format) {
    if (Stale)
        build();
    const bool laidOut =
        Plot->width() >= kMinimumFigureSide && Plot->height() >= kMinimumFigureSide;
    const int width = laidOut ? Plot->width() : kFigureWidth;
    const int height = laidOut ? Plot->height() : kFigureHeight;
    bool written = false;
    switch (format) {
        case ExportFormat::Png:
            written = Plot->savePng(path, width, height);
            break;
        case ExportFormat::Pdf:
            written = Plot->savePdf(path, width, height, QCP::epAllowCosmetic, "QuorinMet", Title);
            break;
        case ExportFormat::Svg: {
            QSvgGenerator svg;
            svg.setFileName(path);
            svg.setSize(QSize(width, height));
            svg.setViewBox(QRect(0, 0, width, height));
            svg.setTitle(Title);
            QCPPainter painter;
            if (painter.begin(&svg)) {
                Plot->toPainter(&painter, width, height);
                written = painter.end();
            }
            written = written && QFileInfo(path).size() > 0;
            break;
        }
    }
    if (!written)
        showErrorBox(QString("Unable to write to %1").arg(path));
    return written;
}

void PlotPage::copyToClipboard() {
    if (Stale)
        build();
    QApplication::clipboard()->setPixmap(Plot->toPixmap());
}
