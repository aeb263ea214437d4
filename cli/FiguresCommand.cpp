// Printing the figures of result files.
#include "cli/FiguresCommand.h"

#include "cli/JsonText.h"
#include "cli/Output.h"
#include "control/RunOutcome.h"
#include "figures/FiguresFile.h"
#include "figures/ResultFileFigures.h"
#include "platform/ExecutablePath.h"

ExitCode showFigures(const std::vector<std::string>& files, const FigureOptions& options,
                     bool json) {
    ExitCode code = kExitDone;
    std::string results;
    for (const std::string& file : files) {
        const std::string path = platform::fullPath(file);
        const ResultFileFigures computed = figuresOfResultFile(file, options);
        if (!computed.Problem.empty())
            reportError(computed.Problem);
        if (!computed.Figures)
            code = kExitFileError;
        if (!json) {
            if (computed.Figures) {
                printLine(path);
                for (const Figure& figure : computed.Figures->Items)
                    printLine("  " + figureText(figure));
            }
            continue;
        }
        results += (results.empty() ? "{" : ", {") + std::string("\"file\": ") + jsonString(path) +
                   ", \"run\": " +
                   (computed.Figures ? jsonString(runCommandName(computed.Figures->Run))
                                     : std::string("null")) +
                   ", \"problem\": " + jsonString(computed.Problem) + ", \"figures\": " +
                   (computed.Figures ? figuresObjectText(*computed.Figures) : std::string("{}")) +
                   "}";
    }
    if (json)
        printJsonObject("{\"results\": [" + results +
                        "], \"exit\": " + std::to_string(static_cast<int>(code)) + "}");
    return code;
}
