// The Plot page's trend: the ring fed by every cycle's end, one strip per chosen variable, drawn
// while shown.
#include <qcustomplot.h>
#include <QCheckBox>
#include <QListWidget>
#include <algorithm>

#include "control/Controller.h"
#include "records/Settings.h"
#include "ui/PlotPage.h"
#include "ui/Text1252.h"

namespace {

constexpr double kTrendSpanSeconds = 600;

}  // namespace

void PlotPage::valuesChanged(const ValuesChanged& changed) {
    for (const ChangedValue& value : changed.Values) {
        const auto index = static_cast<size_t>(value.Index);
        if (index >= TrendNames.size())
            TrendNames.resize(index + 1);
        TrendNames[index] = value.Name;
    }
}

void PlotPage::cycleEnded(const CycleEnded& cycle) {
    Trend.push(cycle.TickMs, cycle.Values);
    // A table rebuilt shorter leaves no names behind; its values are all told again.
    TrendNames.resize(cycle.Values.size());
    if (TrendList->count() != static_cast<int>(TrendNames.size())) {
        followPanelGroup();
        return;
    }
    if (view() != View::Trend || !isVisible())
        return;
    if (FollowPanels->isChecked() && Settings.ActPage != TrendGroup) {
        followPanelGroup();
        return;
    }
    // The strips move on when the newest rows reach the next pixel of the time axis: 10 minutes
    // over some 500 pixels is a replot every second or so, not 25. The rows wait in the ring
    // until then and go into the graphs together.
    const double latest = Trend.seconds(Trend.size() - 1);
    const int pixels = std::max(1, TrendAxisPixels);
    if (latest - TrendDrawnAt >= kTrendSpanSeconds / pixels || latest < TrendDrawnAt) {
        TrendDrawnAt = latest;
        appendTrendRows();
        requestReplot();
    }
}

void PlotPage::followPanelGroup() {
    const QSignalBlocker blocker(TrendList);
    const auto count = static_cast<int>(TrendNames.size());
    if (TrendList->count() != count) {
        TrendList->clear();
        for (const std::string& name : TrendNames) {
            auto* item = new QListWidgetItem(fromWin1252(name));
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
            TrendList->addItem(item);
        }
        TrendGroup.reset();
    }
    if (!FollowPanels->isChecked() || Settings.ActPage == TrendGroup)
        return;
    TrendGroup = Settings.ActPage;
    const std::vector<int32_t> shown = panelVariables(Settings.ActPage);
    for (int32_t i = 0; i < count; ++i) {
        const bool checked = std::find(shown.begin(), shown.end(), i) != shown.end();
        TrendList->item(i)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    }
    if (view() == View::Trend)
        rebuild();
}

void PlotPage::buildTrend() {
    std::vector<std::string> names;
    TrendColumns.clear();
    for (int i = 0; i < TrendList->count() && i < static_cast<int>(TrendNames.size()); ++i) {
        if (TrendList->item(i)->checkState() != Qt::Checked)
            continue;
        TrendColumns.push_back(static_cast<size_t>(i));
        names.push_back(TrendNames[static_cast<size_t>(i)]);
    }
    buildStrips(ResultTable{}, names, nullptr);
    for (int i = 0; i < Plot->graphCount(); ++i) {
        // The trend is drawn again every second or so: lines one pixel wide take the
        // rasteriser's fast path, wider ones are filled as outlines.
        QPen hairline = Plot->graph(i)->pen();
        hairline.setWidthF(1);
        Plot->graph(i)->setPen(hairline);
        TrendGraphs.push_back(Plot->graph(i));
    }
    TrendDrawn = Trend.pushed() - Trend.size();
    appendTrendRows();
    fitAxes();
}

void PlotPage::appendTrendRows() {
    const uint64_t oldest = Trend.pushed() - Trend.size();
    const auto first = static_cast<size_t>(std::max(TrendDrawn, oldest) - oldest);
    TrendDrawn = Trend.pushed();
    if (first >= Trend.size() || TrendGraphs.empty())
        return;
    QVector<double> keys;
    keys.reserve(static_cast<qsizetype>(Trend.size() - first));
    for (size_t i = first; i < Trend.size(); ++i)
        keys.push_back(Trend.seconds(i));
    const double latest = keys.back();
    QVector<double> values(keys.size());
    for (size_t g = 0; g < TrendGraphs.size(); ++g) {
        QCPGraph* graph = TrendGraphs[g];
        for (size_t i = first; i < Trend.size(); ++i)
            values[static_cast<qsizetype>(i - first)] = Trend.value(i, TrendColumns[g]);
        graph->addData(keys, values, true);
        graph->data()->removeBefore(latest - kTrendSpanSeconds);
        // Widen the value axis when a new value falls outside it; Fit narrows it again.
        QCPAxis* valueAxis = graph->valueAxis();
        const auto [low, high] = std::minmax_element(values.begin(), values.end());
        QCPRange range = valueAxis->range();
        if (*low < range.lower || *high > range.upper) {
            range.expand(QCPRange(*low, *high));
            const double margin = std::max(range.size() * 0.05, 1e-3);
            valueAxis->setRange(range.lower - margin, range.upper + margin);
        }
        graph->keyAxis()->setRange(std::max(latest - kTrendSpanSeconds, Trend.seconds(0)), latest);
    }
}
