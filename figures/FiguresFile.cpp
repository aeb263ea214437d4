// The figures file and the figures' JSON, written with nlohmann-json.
#include "figures/FiguresFile.h"

#include <nlohmann/json.hpp>

#include "platform/AtomicFile.h"
#include "platform/ExecutablePath.h"
#include "process/DataFile.h"

namespace {

nlohmann::ordered_json figuresObject(const HeaterFigures& figures) {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    for (const Figure& figure : figures.Items) {
        nlohmann::ordered_json entry;
        entry["title"] = figure.Title;
        entry["value"] = figure.Value ? nlohmann::ordered_json(*figure.Value) : nullptr;
        entry["uncertainty"] =
            figure.Uncertainty ? nlohmann::ordered_json(*figure.Uncertainty) : nullptr;
        entry["unit"] = figure.Unit;
        entry["points"] = figure.Points;
        if (figure.Value)
            entry["note"] = figure.Note;
        else
            entry["reason"] = figure.Reason;
        object[figure.Key] = std::move(entry);
    }
    return object;
}

// File names are the system's bytes, not always UTF-8: a byte that is not becomes U+FFFD.
std::string dumped(const nlohmann::ordered_json& json, int indent) {
    return json.dump(indent, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace

std::string figuresObjectText(const HeaterFigures& figures) {
    return dumped(figuresObject(figures), -1);
}

std::string figuresFileText(const HeaterFigures& figures, const std::string& resultFile,
                            const std::string& runName) {
    nlohmann::ordered_json file;
    file["program"] = "QuorinMet";
    file["version"] = QUORINMET_VERSION;
    file["result_file"] = resultFile.substr(platform::directoryPart(resultFile).size());
    file["run"] = runName;
    file["model"] = figures.Model;
    file["figures"] = figuresObject(figures);
    return dumped(file, 2) + "\n";
}

std::string writeFiguresFile(const HeaterFigures& figures, const std::string& resultFile,
                             const std::string& runName, std::string& problem) {
    std::string path = figuresFileFor(resultFile);
    // A bare name lies in the working folder, as the result file does.
    if (platform::directoryPart(path).empty())
        path = "./" + path;
    const std::string shown = platform::fullPath(path);
    if (!mayWriteBesideResult(path)) {
        problem = shown + " exists: the run's figures were not saved beside its result file.";
        return {};
    }
    if (const platform::FileFailure failure =
            platform::replaceFileAtomically(path, figuresFileText(figures, resultFile, runName));
        failure.failed()) {
        problem =
            platform::writeFailureMessage(path, failure) + ": the run's figures were not saved.";
        return {};
    }
    return shown;
}
