// The report of a plan that ended, as a PDF in its folder.
#pragma once

#include <QDateTime>
#include <QString>
#include <vector>

#include "plan/PlanResults.h"

struct PlanReport {
    QString Plan;
    QString Heater;
    QString Operator;
    QDateTime Start;
    QDateTime End;
    std::vector<PlanRow> Rows;  // each action done, in order
    QString Verdict;            // "passed", "failed", ...
    QString Reason;             // why, empty for a plan that passed
};

// The report's page text as HTML: the plan, heater, operator, start and end, then a table of
// each action's outcome, figures and verdict, and the plan's verdict.
QString planReportHtml(const PlanReport& report);
// Writes the report as a PDF to path; empty when written, else why not in one sentence.
QString writePlanReport(const QString& path, const PlanReport& report);
