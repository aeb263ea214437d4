// The report of a plan that ended, as a PDF in its folder.
#pragma once

#include <QDateTime>
#include <QString>
#include <QTextDocument>
#include <vector>

#include "plan/PlanResults.h"

struct PlanReport {
    QString Plan;
    QString Heater;
    QString Folder;  // the plan's folder, which holds the rows' files
    QString Operator;
    QDateTime Start;
    QDateTime End;
    std::vector<PlanRow> Rows;  // each action done, in order
    QString Verdict;            // "passed", "failed", ...
    QString Reason;             // why, empty for a plan that passed
};

// What the report shows of a row below it: its plot, by its name among the document's images,
// and a note, such as why there is no plot or no fitted curve. Both empty for a row that is no
// run.
struct RowPlot {
    QString Image;
    QString Note;
};

// The report's page text as HTML: the plan, heater, operator, start and end, then a table of
// each action's outcome, figures and verdict, each followed by its plot (plots, by row, when
// given), and the plan's verdict.
QString planReportHtml(const PlanReport& report, const std::vector<RowPlot>& plots = {});
// Every plot stays in the document until it is printed (about 1.3 MB each): a long plan's report
// draws this many and names the other runs' result files, so it never exhausts the memory.
constexpr size_t kMaxReportPlots = 100;
// Lays the report out in document: its HTML, and each run's plot of its result file and its fit
// among the document's images (at most maxPlots). Reads the rows' files; safe on a worker thread.
void layOutPlanReport(const PlanReport& report, QTextDocument& document,
                      size_t maxPlots = kMaxReportPlots);
// Writes the report as a PDF to path, with each run's plot of its result file and its fit;
// empty when written, else why not in one sentence.
QString writePlanReport(const QString& path, const PlanReport& report);
