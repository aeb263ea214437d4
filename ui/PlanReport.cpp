// The plan's report laid out by QTextDocument and printed by QPdfWriter.
#include "ui/PlanReport.h"

#include <QFile>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>

#include "platform/CNumeric.h"

namespace {

QString html(const std::string& text) {
    return QString::fromStdString(text).toHtmlEscaped();
}

QString figuresText(const PlanRow& row) {
    QStringList figures;
    for (const RowFigure& figure : row.Figures) {
        if (!figure.Value)
            continue;
        char value[40];
        platform::formatC(value, sizeof value, "%.6g", *figure.Value);
        figures << html(figure.Key) + " " + value + (figure.Unit.empty() ? "" : " ") +
                       html(figure.Unit);
    }
    return figures.join("<br>");
}

QString verdictCell(const PlanRow& row) {
    if (row.Verdict.empty())
        return "-";
    const QString colour = row.Verdict == "pass" ? "#1a7f37" : "#b42318";
    QString cell = "<b style=\"color:" + colour + "\">" + html(row.Verdict) + "</b>";
    if (!row.Reason.empty())
        cell += "<br>" + html(row.Reason);
    return cell;
}

QString timeText(const QDateTime& time) {
    return time.toUTC().toString("yyyy-MM-dd HH:mm:ss 'UTC'");
}

}  // namespace

QString planReportHtml(const PlanReport& report) {
    QString text = "<h2>Test plan " + report.Plan.toHtmlEscaped() + "</h2><table>";
    const std::pair<const char*, QString> facts[] = {
        {"Heater", report.Heater.toHtmlEscaped()},
        {"Operator", report.Operator.toHtmlEscaped()},
        {"Start", timeText(report.Start)},
        {"End", timeText(report.End)},
    };
    for (const auto& [name, value] : facts)
        text += QString("<tr><td><b>%1</b>&nbsp;&nbsp;</td><td>%2</td></tr>").arg(name, value);
    text +=
        "</table><p></p><table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" "
        "width=\"100%\"><tr><th>Step</th><th>Kind</th><th>Outcome</th><th>Figures</th>"
        "<th>Verdict</th></tr>";
    for (const PlanRow& row : report.Rows) {
        QString outcome = html(row.Outcome);
        if (!row.Detail.empty())
            outcome += "<br>" + html(row.Detail);
        text += "<tr><td>" + html(row.Step) +
                (row.Pass > 0 ? QString(" (pass %1)").arg(row.Pass) : QString()) + "</td><td>" +
                html(row.Kind) + "</td><td>" + outcome + "</td><td>" + figuresText(row) +
                "</td><td>" + verdictCell(row) + "</td></tr>";
    }
    text += "</table><h3>Plan " + report.Verdict.toHtmlEscaped() + "</h3>";
    if (!report.Reason.isEmpty())
        text += "<p>" + report.Reason.toHtmlEscaped() + "</p>";
    return text;
}

QString writePlanReport(const QString& path, const PlanReport& report) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return "Unable to write to " + path + ": " + file.errorString();
    QPdfWriter pdf(&file);
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setResolution(300);
    pdf.setTitle("Test plan " + report.Plan);
    pdf.setCreator("QuorinMet");
    QTextDocument document;
    document.setHtml(planReportHtml(report));
    document.print(&pdf);
    file.close();
    if (file.error() != QFileDevice::NoError)
        return "Unable to write to " + path + ": " + file.errorString();
    return {};
}
