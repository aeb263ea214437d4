// The Plot page's heater figures: the fitted curves over the samples and the box beside the plot
// that tells the figures of the run or file shown.
#include <qcustomplot.h>
#include <QFile>
#include <QListWidget>
#include <QPlainTextEdit>

#include "ui/PlotPage.h"

namespace {

// Points of a drawn fit: a smooth exponential at any width the plot is given.
constexpr size_t kFittedCurvePoints = 200;

}  // namespace

bool PlotPage::drawFittedCurve(const ResultFileFigures* figures, const std::string& x,
                               const std::string& y, QCPAxis* keys, QCPAxis* values,
                               const QColor& colour, const QString& name, QCPLegend* legend) {
    if (figures == nullptr || !figures->Figures)
        return false;
    const FittedCurve* fitted = figures->Figures->curve(x, y);
    if (fitted == nullptr)
        return false;
    const CurveSamples points = sampleCurve(*fitted, kFittedCurvePoints);
    QCPGraph* graph = Plot->addGraph(keys, values);
    graph->setObjectName("FittedCurve");
    graph->setName(name);
    graph->setPen(QPen(colour, 1.5, Qt::DashLine));
    graph->setData(QVector<double>(points.X.begin(), points.X.end()),
                   QVector<double>(points.Y.begin(), points.Y.end()), true);
    graph->removeFromLegend();
    if (legend != nullptr)
        graph->addToLegend(legend);
    return true;
}

const ResultFileFigures* PlotPage::shownFigures(QString& heading) const {
    switch (view()) {
        case View::CurrentVoltage:
        case View::Transient: {
            const bool currentVoltage = view() == View::CurrentVoltage;
            const LiveRun& run = currentVoltage ? CurrentVoltage : Transient;
            heading = run.Title;
            return run.Figures.get();
        }
        case View::Files: {
            // The file the operator selected, else the last of those overlaid.
            int row = -1;
            const QList<QListWidgetItem*> selected = FileList->selectedItems();
            if (!selected.isEmpty())
                row = FileList->row(selected.front());
            for (int i = FileList->count() - 1; row < 0 && i >= 0; --i)
                if (FileList->item(i)->checkState() == Qt::Checked)
                    row = i;
            if (row < 0 || static_cast<size_t>(row) >= Files.size())
                return nullptr;
            heading = FileList->item(row)->text();
            return Files[static_cast<size_t>(row)].Figures.get();
        }
        case View::Trend:
            break;
    }
    return nullptr;
}

QString PlotPage::figuresBoxText() const {
    if (view() == View::Trend)
        return {};
    QString heading;
    const ResultFileFigures* figures = shownFigures(heading);
    QString text = heading.isEmpty() ? "Heater figures\n" : "Heater figures of " + heading + "\n";
    if (figures == nullptr) {
        text += view() == View::Files
                    ? "Tick or select a result file to see its figures.\n"
                    : "None yet: they are fitted to the samples when the run ends.\n";
        return text;
    }
    if (figures->Figures)
        text += QString::fromStdString(figuresText(*figures->Figures));
    if (!figures->Problem.empty())
        text += QFile::decodeName(figures->Problem.c_str()) + "\n";
    return text;
}

void PlotPage::showFigures() {
    const QString text = figuresBoxText();
    // Each live sample rebuilds the view; the box's text changes only when a run ends.
    if (text != FiguresBox->toPlainText())
        FiguresBox->setPlainText(text);
}
