// The Plot page's figures: PNG, PDF and SVG files and the clipboard, and its own window.
#include <qcustomplot.h>
#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QSvgGenerator>

#include "platform/WriteError.h"
#include "store/SettingsFile.h"
#include "store/WindowPlace.h"
#include "ui/ErrorBox.h"
#include "ui/PlotPage.h"
#include "ui/PlotWindow.h"

namespace {

// Size of a figure when the plot has not been laid out on screen yet.
constexpr int kFigureWidth = 800;
constexpr int kFigureHeight = 600;
constexpr int kMinimumFigureSide = 100;
constexpr const char* kPlotWindowKeys = "PlotWindow";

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

void PlotPage::openOwnWindow() {
    if (OwnWindow != nullptr)
        return;
    Home = parentWidget();
    OwnWindow = new PlotWindow(window(), [this] { returnFromOwnWindow(); });
    OwnWindow->layout()->addWidget(this);
    const WindowPlace place = ReadWindowPlace(QuorinMetVars, kPlotWindowKeys);
    if (place.placed())
        OwnWindow->setGeometry(place.Left, place.Top, place.Width, place.Height);
    else
        OwnWindow->resize(kFigureWidth, kFigureHeight);
    if (Home != nullptr) {
        if (AwayNote == nullptr) {
            AwayNote = new QLabel("The plot is open in its own window.", Home);
            AwayNote->setObjectName("PlotAwayNote");
            AwayNote->setAlignment(Qt::AlignCenter);
            Home->layout()->addWidget(AwayNote);
        }
        AwayNote->show();
    }
    WindowButton->setText("Back to the &page");
    WindowButton->setAccessibleName("Return plot to its page");
    OwnWindow->show();
    show();
    emit ownWindowChanged(true);
}

void PlotPage::returnFromOwnWindow() {
    if (OwnWindow == nullptr)
        return;
    PlotWindow* away = std::exchange(OwnWindow, nullptr);
    const QRect frame = away->geometry();
    setParent(Home);
    if (Home != nullptr)
        Home->layout()->addWidget(this);
    if (AwayNote != nullptr)
        AwayNote->hide();
    WindowButton->setText("Own &window");
    WindowButton->setAccessibleName("Open plot in its own window");
    show();
    away->hide();
    away->deleteLater();
    emit ownWindowChanged(false);
    try {
        WriteWindowPlace(QuorinMetVars, kPlotWindowKeys,
                         {frame.left(), frame.top(), frame.width(), frame.height()});
    } catch (const platform::WriteError& error) {
        showErrorBox(QString::fromLocal8Bit(error.what()));
    }
}
