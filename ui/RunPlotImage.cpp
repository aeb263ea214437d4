// A run's samples and fits painted on an image. QCustomPlot is a QWidget, which may only be made
// on the window's thread; a report is written on a worker, so it paints here with QPainter on a
// QImage, which Qt allows on any thread (text included where the platform renders fonts off the
// window's thread, as the xcb and offscreen platforms do).
#include "ui/RunPlotImage.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "figures/FittedCurve.h"
#include "platform/CNumeric.h"
#include "ui/PlotColumns.h"

namespace {

constexpr size_t kReportCurvePoints = 100;
constexpr int kPanelGap = 8;
constexpr int kPanelHeight = 150;
constexpr int kLeastPlotHeight = 300;
constexpr int kLeftRoom = 70;  // for the values and the quantity's name
constexpr int kBottomRoom = 34;
constexpr double kRangeMargin = 0.04;
const QColor kPointColour(0, 90, 180);

struct RunPanel {
    std::string X;
    std::string Y;
};

// A transient's strips over time, as the Plot page draws them. A C-V run's fits are over the
// power, not over the current the Plot page first shows: each fitted curve gets a panel of the
// first column it fits that the table holds, and a run without one its current and voltage.
std::vector<RunPanel> panelsOf(const std::string& kind, const ResultTable& table,
                               const ResultFileFigures* figures) {
    std::vector<RunPanel> panels;
    if (kind == "transient")
        for (const std::string& strip : kTransientStrips)
            panels.push_back({kTimeName, strip});
    if (kind == "cv" && figures != nullptr && figures->Figures)
        for (const FittedCurve& curve : figures->Figures->Curves)
            for (const std::string& y : curve.Y)
                if (table.column(y) != nullptr) {
                    panels.push_back({curve.X, y});
                    break;
                }
    if (kind == "cv" && panels.empty())
        panels.push_back({kCurrentVoltageX[0], kCurrentVoltageY[0]});
    std::erase_if(panels, [&table](const RunPanel& panel) {
        return table.column(panel.X) == nullptr || table.column(panel.Y) == nullptr;
    });
    return panels;
}

struct PanelRange {
    double Low = std::numeric_limits<double>::infinity();
    double High = -std::numeric_limits<double>::infinity();

    void take(double value) {
        if (!std::isfinite(value))
            return;
        Low = std::min(Low, value);
        High = std::max(High, value);
    }
    // Widened a little, so no point sits on the frame; a single value by a share of itself.
    void open() {
        const double span = High > Low ? High - Low : std::max(std::abs(Low), 1.0);
        Low -= span * kRangeMargin;
        High += span * kRangeMargin;
    }
};

QString axisNumber(double value) {
    char text[40];
    platform::formatC(text, sizeof text, "%.4g", value);
    return text;
}

void drawPanel(QPainter& painter, const QRectF& frame, const std::vector<double>& xs,
               const std::vector<double>& ys, const FittedCurve* fitted, const RunPanel& panel,
               bool timeLabels) {
    CurveSamples fit;
    if (fitted != nullptr)
        fit = sampleCurve(*fitted, kReportCurvePoints);
    PanelRange x, y;
    for (size_t i = 0; i < xs.size() && i < ys.size(); ++i) {
        x.take(xs[i]);
        y.take(ys[i]);
    }
    for (size_t i = 0; i < fit.X.size(); ++i) {
        x.take(fit.X[i]);
        y.take(fit.Y[i]);
    }
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(frame);
    const QRectF leftText(0, frame.top(), frame.left() - 4, frame.height());
    painter.drawText(leftText, Qt::AlignRight | Qt::AlignVCenter, QString::fromStdString(panel.Y));
    if (x.Low > x.High)
        return;
    x.open();
    y.open();
    // The values at the frame's ends.
    painter.drawText(leftText, Qt::AlignRight | Qt::AlignTop, axisNumber(y.High));
    painter.drawText(leftText, Qt::AlignRight | Qt::AlignBottom, axisNumber(y.Low));
    if (timeLabels) {
        const QRectF below(frame.left(), frame.bottom() + 2, frame.width(), kBottomRoom);
        painter.drawText(below, Qt::AlignLeft | Qt::AlignTop, axisNumber(x.Low));
        painter.drawText(below, Qt::AlignRight | Qt::AlignTop, axisNumber(x.High));
        painter.drawText(below, Qt::AlignHCenter | Qt::AlignTop, QString::fromStdString(panel.X));
    }
    const auto at = [&](double px, double py) {
        return QPointF(frame.left() + (px - x.Low) / (x.High - x.Low) * frame.width(),
                       frame.bottom() - (py - y.Low) / (y.High - y.Low) * frame.height());
    };
    painter.save();
    painter.setClipRect(frame);
    painter.setPen(QPen(kPointColour, 1.5));
    for (size_t i = 0; i < xs.size() && i < ys.size(); ++i)
        if (std::isfinite(xs[i]) && std::isfinite(ys[i]))
            painter.drawEllipse(at(xs[i], ys[i]), 2.5, 2.5);
    if (!fit.X.empty()) {
        QPainterPath path(at(fit.X.front(), fit.Y.front()));
        for (size_t i = 1; i < fit.X.size(); ++i)
            path.lineTo(at(fit.X[i], fit.Y[i]));
        painter.setPen(QPen(Qt::black, 1.5, Qt::DashLine));
        painter.drawPath(path);
    }
    painter.restore();
}

}  // namespace

QImage drawRunPlot(const std::string& kind, const ResultTable& table,
                   const ResultFileFigures* figures, int width) {
    const std::vector<RunPanel> panels = panelsOf(kind, table, figures);
    if (panels.empty())
        return {};
    const int count = static_cast<int>(panels.size());
    const QSize size(width, std::max(kLeastPlotHeight, count * kPanelHeight + kBottomRoom));
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const double height =
        (size.height() - kBottomRoom - kPanelGap * (count - 1)) / static_cast<double>(count);
    for (int i = 0; i < count; ++i) {
        const RunPanel& panel = panels[static_cast<size_t>(i)];
        const FittedCurve* fitted = figures != nullptr && figures->Figures
                                        ? figures->Figures->curve(panel.X, panel.Y)
                                        : nullptr;
        const QRectF frame(kLeftRoom, i * (height + kPanelGap), size.width() - kLeftRoom - 8,
                           height);
        drawPanel(painter, frame, *table.column(panel.X), *table.column(panel.Y), fitted, panel,
                  i == count - 1);
    }
    return image;
}
