// Printing the figures of result files.
#include "cli/FiguresCommand.h"

#include "cli/JsonText.h"
#include "cli/Output.h"
#include "control/RunOutcome.h"
#include "figures/FiguresFile.h"
#include "figures/ResultFileFigures.h"
#include "platform/ExecutablePath.h"

ExitCode showFigures(const std::vector<std::string>& files, const FigureOptions& options, bool json,
                     bool write) {
    ExitCode code = kExitDone;
    std::string results;
    for (const std::string& file : files) {
        const std::string path = platform::fullPath(file);
        ResultFileFigures computed = figuresOfResultFile(file, options);
        if (!computed.Problem.empty())
            reportError(computed.Problem);
        if (!computed.Figures)
            code = kExitFileError;
        std::string written;
        if (write && computed.Figures) {
            std::string problem;
            written = writeFiguresFile(*computed.Figures, file,
                                       runCommandName(computed.Figures->Run), problem);
            if (!problem.empty()) {
                reportError(problem);
                computed.Problem += (computed.Problem.empty() ? "" : " ") + problem;
                code = kExitFileError;
            }
        }
        if (!json) {
            if (computed.Figures) {
                printLine(path);
                for (const Figure& figure : computed.Figures->Items)
                    printLine("  " + figureText(figure));
                if (!written.empty())
                    printLine("  figures file: " + written);
            }
            continue;
        }
        results +=
            (results.empty() ? "{" : ", {") + std::string("\"file\": ") + jsonString(path) +
            ", \"run\": " +
            (computed.Figures ? jsonString(runCommandName(computed.Figures->Run))
                              : std::string("null")) +
            ", \"problem\": " + jsonString(computed.Problem) + ", \"figures\": " +
            (computed.Figures ? figuresObjectText(*computed.Figures) : std::string("{}")) +
            ", \"figures_file\": " + (written.empty() ? std::string("null") : jsonString(written)) +
            "}";
    }
    if (json)
        printJsonObject("{\"results\": [" + results +
                        "], \"exit\": " + std::to_string(static_cast<int>(code)) + "}");
    return code;
}
