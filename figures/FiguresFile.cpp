// The figures file and the figures' JSON, written with nlohmann-json.
#include "figures/FiguresFile.h"

#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "platform/AtomicFile.h"
#include "platform/ExecutablePath.h"
#include "platform/RegularFile.h"
#include "process/DataFile.h"

namespace {

// ordered_json keeps insertion order, so the figures appear in the order of Items; a plain json
// object would sort them by key. A second figure with the same key would overwrite the first
// entry.
nlohmann::ordered_json figuresObject(const HeaterFigures& figures) {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    for (const Figure& figure : figures.Items) {
        nlohmann::ordered_json entry;
        entry["title"] = figure.Title;
        // The key is written even without a value, as null, so each entry has the same numeric
        // fields whether or not the fit succeeded.
        entry["value"] = figure.Value ? nlohmann::ordered_json(*figure.Value) : nullptr;
        entry["uncertainty"] =
            figure.Uncertainty ? nlohmann::ordered_json(*figure.Uncertainty) : nullptr;
        entry["expanded_uncertainty"] =
            figure.Expanded ? nlohmann::ordered_json(*figure.Expanded) : nullptr;
        // Tied to Expanded and not to the factor itself, because CoverageFactor stays 0 until
        // withCoverage sets it together with Expanded.
        entry["coverage_factor"] =
            figure.Expanded ? nlohmann::ordered_json(figure.CoverageFactor) : nullptr;
        entry["unit"] = figure.Unit;
        entry["points"] = figure.Points;
        // An entry carries either a note or a reason, depending on whether there is a value.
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
    // The default error handler throws on invalid UTF-8, so one odd file name would lose the whole
    // text. A negative indent gives a single line.
    return json.dump(indent, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// The result file's name without its folder.
std::string baseName(const std::string& path) {
    // Cuts off as many characters as the directory part has, so a bare name comes back whole.
    return path.substr(platform::directoryPart(path).size());
}

// A regular file at path that this program wrote as the figures of that result file.
bool isOurFiguresFile(const std::string& path, const std::string& resultFile) {
    // Only the name is compared, as only the name is stored, so a figures file still matches after
    // its folder is moved. A file without a result_file string reads back as an empty name.
    const std::optional<FiguresFileRead> read = readFiguresFile(path);
    return read && read->ResultFile == baseName(resultFile);
}

// Why what stands at path stays: empty when nothing does, when mayWriteBesideResult allows it
// or when it is this result file's figures file of ours; never a folder, FIFO or link.
std::string whyItStays(const std::string& path, const std::string& resultFile) {
    // The file types are told apart before anything is opened: only a regular file gets as far as
    // isOurFiguresFile, which reads its content.
    struct stat info {};
    if (mayWriteBesideResult(path))
        return {};
    // lstat looks at the link itself where stat would look at its target, so a dangling link is
    // still found. A failing lstat counts as nothing standing there and leaves any error to the
    // write.
    if (lstat(path.c_str(), &info) != 0)
        return {};
    if (S_ISLNK(info.st_mode))
        return "exists as a link (never followed)";
    if (S_ISDIR(info.st_mode))
        return "exists as a folder";
    if (S_ISFIFO(info.st_mode))
        return "exists as a FIFO";
    if (!S_ISREG(info.st_mode))
        return "exists as a device or socket";
    return isOurFiguresFile(path, resultFile) ? std::string()
                                              : "exists and is not the figures of this result file";
}

}  // namespace

// Indent -1 puts the whole object on one line without a line end, unlike the indented text of the
// figures file.
std::string figuresObjectText(const HeaterFigures& figures) {
    return dumped(figuresObject(figures), -1);
}

std::string figuresFileText(const HeaterFigures& figures, const std::string& resultFile,
                            const std::string& runName) {
    nlohmann::ordered_json file;
    file["program"] = "QuorinMet";
    file["version"] = QUORINMET_VERSION;
    file["result_file"] = baseName(resultFile);
    file["run"] = runName;
    file["model"] = figures.Model;
    file["figures"] = figuresObject(figures);
    return dumped(file, 2) + "\n";
}

std::string writeFiguresFile(const HeaterFigures& figures, const std::string& resultFile,
                             const std::string& runName, std::string& problem) {
    // From here on path is used for the check, the write and the failure message, while the full
    // path is worked out only to be shown and returned.
    std::string path = figuresFileFor(resultFile);
    // A bare name lies in the working folder, as the result file does.
    if (platform::directoryPart(path).empty())
        path = "./" + path;
    const std::string shown = platform::fullPath(path);
    // Must come before the replacement, which would otherwise take the place of whatever stands at
    // path. On refusal the result is empty and problem holds the sentence; on success problem is
    // left untouched.
    if (const std::string why = whyItStays(path, resultFile); !why.empty()) {
        problem = shown + " " + why + ": the figures were not saved beside the result file.";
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

std::optional<FiguresFileRead> readFiguresFile(const std::string& path) {
    constexpr size_t kMaxFiguresFileBytes = 1 << 20;
    std::string bytes;
    if (platform::readRegularFile(path, kMaxFiguresFileBytes, bytes) != platform::FileRead::Read)
        return std::nullopt;
    // With exceptions switched off, broken JSON gives a discarded value, which is not an object
    // and so fails the is_object test below.
    const nlohmann::json file = nlohmann::json::parse(bytes, nullptr, false);
    // Returns a pointer into file, or nullptr for an absent key, so that a lookup never adds a key
    // or throws.
    const auto field = [&file](const char* key) -> const nlohmann::json* {
        const auto found = file.find(key);
        return found == file.end() ? nullptr : &*found;
    };
    // The tests run from left to right: the presence of the key is established before it is
    // dereferenced. A program field that is not a string simply compares unequal.
    if (!file.is_object() || !field("program") || *field("program") != "QuorinMet")
        return std::nullopt;
    FiguresFileRead read;
    // A missing or non-string name leaves ResultFile empty but does not reject the file.
    if (const nlohmann::json* resultFile = field("result_file");
        resultFile && resultFile->is_string())
        read.ResultFile = resultFile->get<std::string>();
    // Entries of another shape are skipped one by one, so a single odd figure does not cost the
    // others. The null of a missing figure fails is_number.
    if (const nlohmann::json* figures = field("figures"); figures && figures->is_object())
        for (const auto& [key, figure] : figures->items())
            if (figure.is_object() && figure.contains("value") && figure["value"].is_number())
                read.Values[key] = figure["value"].get<double>();
    return read;
}
