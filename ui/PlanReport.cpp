// The plan's report laid out by QTextDocument and printed by QPdfWriter.
#include "ui/PlanReport.h"

#include <QDir>
#include <QFile>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>
#include <QUrl>

#include "figures/ResultFileFigures.h"
#include "platform/CNumeric.h"
#include "ui/RunPlotImage.h"

namespace {

// Takes UTF-8 text and escapes <, >, & and double quotes. The functions below join strings into
// markup, so a reason such as "R < 5" could break the table if it went in without this.
QString html(const std::string& text) {
    return QString::fromStdString(text).toHtmlEscaped();
}

// One line per figure, joined by <br> for a single cell. A figure without a value is left out, so
// a row with none set gets an empty cell.
QString figuresText(const PlanRow& row) {
    QStringList figures;
    for (const RowFigure& figure : row.Figures) {
        if (!figure.Value)
            continue;
        char value[40];
        // Six significant digits: 1234.5678 is shown as 1234.57.
        platform::formatC(value, sizeof value, "%.6g", *figure.Value);
        figures << html(figure.Key) + " " + value + (figure.Unit.empty() ? "" : " ") +
                       html(figure.Unit);
    }
    return figures.join("<br>");
}

// A verdict other than "pass" is shown in red, with the reason on a second line when there is one;
// an empty verdict shows as "-".
QString verdictCell(const PlanRow& row) {
    if (row.Verdict.empty())
        return "-";
    const QString colour = row.Verdict == "pass" ? "#1a7f37" : "#b42318";
    QString cell = "<b style=\"color:" + colour + "\">" + html(row.Verdict) + "</b>";
    if (!row.Reason.empty())
        cell += "<br>" + html(row.Reason);
    return cell;
}

// The time is turned to UTC first, so the literal "UTC" holds whatever zone it came in; the quotes
// keep those letters from being read as format codes.
QString timeText(const QDateTime& time) {
    return time.toUTC().toString("yyyy-MM-dd HH:mm:ss 'UTC'");
}

// A plot 14 cm wide: in the document's units (the page laid out at 96 per inch) and in the
// image's pixels (150 per inch, sharp enough on paper, small enough for a thousand runs); the
// height follows its panels.
constexpr int kPlotDocumentWidth = 529;
// 14 / 2.54 * 96 gives 529 and 14 / 2.54 * 150 gives 827, so a change of the width has to go into
// both constants.
constexpr int kPlotPixelWidth = 827;

bool isRunRow(const PlanRow& row) {
    return row.Kind == "cv" || row.Kind == "transient";
}

// Reads a run's result file (the first of its files), fits it and paints its plot into the
// document; what the report says of it.
RowPlot plotOfRow(const PlanRow& row, size_t index, const QString& folder,
                  QTextDocument& document) {
    if (!isRunRow(row))
        return {};
    if (row.Files.empty())
        return {{}, "No plot: the run kept no result file."};
    // A file the runner could not move into the folder is named by its full path.
    const std::string path =
        QFile::encodeName(QDir(folder).filePath(QFile::decodeName(row.Files.front().c_str())))
            .toStdString();
    const ResultFileRead read = readResultFile(path);
    // A file read only in part still has rows and goes on to be plotted; its problem then becomes
    // a note.
    if (read.Table.rows() == 0)
        return {{}, "No plot: " + QFile::decodeName(read.Problem.c_str())};
    const ResultFileFigures figures = figuresOfResultTable(path, read.Table, FigureOptions{});
    const QImage image = drawRunPlot(row.Kind, read.Table, &figures, kPlotPixelWidth);
    if (image.isNull())
        return {{}, "No plot: the result file holds none of the columns its run plots."};
    RowPlot plot;
    // The row index keeps the names apart within the document. The same name is the resource's URL
    // and the src of the img tag in planReportHtml, which is how the document finds the picture.
    plot.Image = QString("plot%1.png").arg(index);
    document.addResource(QTextDocument::ImageResource, QUrl(plot.Image), image);
    QStringList notes;
    if (!read.complete())
        notes << QFile::decodeName(read.Problem.c_str());
    // A failed fit does not cost the plot: the note gives the fit's problem or, if that is empty,
    // a general sentence.
    if (!figures.Figures || figures.Figures->Curves.empty())
        notes << "No fitted curve" + (figures.Problem.empty()
                                          ? QString(": the fit failed.")
                                          : ": " + QFile::decodeName(figures.Problem.c_str()));
    plot.Note = notes.join(" ");
    return plot;
}

}  // namespace

// Row r takes plots[r], so plots must be in the order of Rows. It may be shorter or empty: rows
// past its end get no plot line.
QString planReportHtml(const PlanReport& report, const std::vector<RowPlot>& plots) {
    QString text = "<h2>Test plan " + report.Plan.toHtmlEscaped() + "</h2><table>";
    const std::pair<const char*, QString> facts[] = {
        {"Heater", report.Heater.toHtmlEscaped()},
        {"Operator", report.Operator.toHtmlEscaped()},
        {"Start", timeText(report.Start)},
        {"End", timeText(report.End)},
    };
    // Both places are filled in one call, so a "%2" in the operator's name is not taken for a
    // place marker.
    for (const auto& [name, value] : facts)
        text += QString("<tr><td><b>%1</b>&nbsp;&nbsp;</td><td>%2</td></tr>").arg(name, value);
    text +=
        "</table><p></p><table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" "
        "width=\"100%\"><tr><th>Step</th><th>Kind</th><th>Outcome</th><th>Figures</th>"
        "<th>Verdict</th></tr>";
    for (size_t r = 0; r < report.Rows.size(); ++r) {
        const PlanRow& row = report.Rows[r];
        QString outcome = html(row.Outcome);
        if (!row.Detail.empty())
            outcome += "<br>" + html(row.Detail);
        text += "<tr><td>" + html(row.Step) +
                (row.Pass > 0 ? QString(" (pass %1)").arg(row.Pass) : QString()) + "</td><td>" +
                html(row.Kind) + "</td><td>" + outcome + "</td><td>" + figuresText(row) +
                "</td><td>" + verdictCell(row) + "</td></tr>";
        if (r >= plots.size() || (plots[r].Image.isEmpty() && plots[r].Note.isEmpty()))
            continue;
        text += "<tr><td colspan=\"5\" align=\"center\">";
        if (!plots[r].Image.isEmpty())
            text += QString("<img src=\"%1\" width=\"%2\"><br>")
                        .arg(plots[r].Image)
                        .arg(kPlotDocumentWidth);
        text += plots[r].Note.toHtmlEscaped() + "</td></tr>";
    }
    text += "</table><h3>Plan " + report.Verdict.toHtmlEscaped() + "</h3>";
    if (!report.Reason.isEmpty())
        text += "<p>" + report.Reason.toHtmlEscaped() + "</p>";
    return text;
}

// Pushes one RowPlot for each row, run or not, to keep the indices in step with Rows. The images
// go into the document along the way, and the HTML that names them is set last.
void layOutPlanReport(const PlanReport& report, QTextDocument& document, size_t maxPlots) {
    std::vector<RowPlot> plots;
    size_t drawn = 0;
    for (size_t r = 0; r < report.Rows.size(); ++r) {
        const PlanRow& row = report.Rows[r];
        // Past the limit the file is not even read. A run without files goes on to plotOfRow,
        // whose note says that none was kept. drawn counts pictures, not runs, so an unreadable
        // file does not use up a place.
        if (isRunRow(row) && drawn == maxPlots && !row.Files.empty()) {
            plots.push_back({{},
                             QString("No plot: the report draws the first %1 runs; this one's "
                                     "is %2 in the plan's folder.")
                                 .arg(maxPlots)
                                 .arg(QFile::decodeName(row.Files.front().c_str()))});
            continue;
        }
        plots.push_back(plotOfRow(row, r, report.Folder, document));
        if (!plots.back().Image.isEmpty())
            ++drawn;
    }
    document.setHtml(planReportHtml(report, plots));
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
    layOutPlanReport(report, document);
    document.print(&pdf);
    file.close();
    // Closing flushes what is still buffered, so a disk that fills up at the very end may show as
    // an error only now.
    if (file.error() != QFileDevice::NoError)
        return "Unable to write to " + path + ": " + file.errorString();
    return {};
}
