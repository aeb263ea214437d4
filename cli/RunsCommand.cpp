// The runs subcommands on the run catalogue.
#include "cli/RunsCommand.h"

#include <algorithm>

#include "catalogue/Catalogue.h"
#include "catalogue/RunFields.h"
#include "catalogue/RunFromFiles.h"
#include "cli/JsonText.h"
#include "cli/Output.h"
#include "platform/AtomicFile.h"
#include "platform/ExecutablePath.h"

namespace {

using catalogue::SqliteError;

// A column that JSON writes as a number (null when empty) rather than as a string.
bool numberColumn(const std::string& name) {
    // Apart from these two, the numeric columns are exactly those in kFigureColumns, so a figure
    // added there is written as a number without a change here.
    if (name == "id" || name == "samples")
        return true;
    return std::any_of(kFigureColumns.begin(), kFigureColumns.end(),
                       [&name](const FigureColumn& column) { return name == column.Column; });
}

std::string runJson(const CatalogueRun& run) {
    std::string json;
    // The opening brace comes with the first field, so this relies on runFields giving at least
    // one. Names go in unescaped and must be plain column names; numbers are copied as the text
    // they are, and an empty one becomes null.
    for (const auto& [name, value] : runFields(run))
        json += (json.empty() ? "{\"" : ", \"") + name + "\": " +
                (!numberColumn(name) ? jsonString(value)
                 : value.empty()     ? "null"
                                     : value);
    return json + "}";
}

// One line of a listing: id, kind, end, outcome, samples, heater, tags, the figures it has,
// and the result file.
std::string runLine(const CatalogueRun& run) {
    // A dash holds the place of an empty end or outcome, which keeps the first columns in
    // position: "7  cv  -  -  120 samples". The parts after these are left out when empty.
    std::string line = std::to_string(run.Id) + "  " + run.Kind + "  " +
                       (run.Ended.empty() ? "-" : run.Ended) + "  " +
                       (run.Outcome.empty() ? "-" : run.Outcome) + "  " +
                       std::to_string(run.Samples) + " samples";
    if (!run.Context.Heater.empty())
        line += "  heater " + run.Context.Heater;
    if (!run.Tags.empty())
        line += "  [" + run.Tags + "]";
    // Figures and kFigureColumns run in parallel: index i is the same figure in both. Figures
    // without a value are skipped.
    for (size_t i = 0; i < kFigureColumns.size(); ++i)
        if (run.Figures[i])
            line += std::string("  ") + kFigureColumns[i].Column + "=" + figureText(run.Figures[i]);
    if (!run.ResultFile.empty())
        line += "  " + run.ResultFile;
    return line;
}

// The object is passed as its inner fields without braces, and the exit code is added last. With
// no fields the result is {"exit": 0}. Without json nothing is printed, so callers can end with
// this in either mode.
ExitCode printDone(bool json, const std::string& object) {
    if (json)
        printJsonObject("{" + object + (object.empty() ? "" : ", ") + "\"exit\": 0}");
    return kExitDone;
}

ExitCode listRuns(Catalogue& catalogue, const RunsOptions& options, bool json) {
    // The count covers every run that matches, not just the page: with 50 matches and a limit of
    // 10, "count" is 50 and "runs" holds 10. It also serves as the page size when the limit is 0,
    // which means all.
    const int64_t total = catalogue.count(options.Query);
    const std::vector<CatalogueRun> runs =
        catalogue.page(options.Query, options.Offset, options.Limit > 0 ? options.Limit : total);
    if (!json) {
        for (const CatalogueRun& run : runs)
            printLine(runLine(run));
        return kExitDone;
    }
    std::string list;
    for (const CatalogueRun& run : runs)
        list += (list.empty() ? "" : ", ") + runJson(run);
    return printDone(json, "\"count\": " + std::to_string(total) + ", \"runs\": [" + list + "]");
}

ExitCode showRun(Catalogue& catalogue, int64_t id, bool json) {
    const std::optional<CatalogueRun> run = catalogue.find(id);
    // An id that is not in the catalogue counts as a wrong argument, not as a file error.
    if (!run)
        return reportFailure(
            "no run " + std::to_string(id) + " in the catalogue " + catalogue.path(),
            kExitBadArguments);
    if (json)
        return printDone(json, "\"run\": " + runJson(*run));
    // Plain output uses the same fields as the JSON, one "name: value" to a line, with empty
    // values left empty.
    for (const auto& [name, value] : runFields(*run))
        printLine(name + ": " + value);
    return kExitDone;
}

ExitCode exportRuns(Catalogue& catalogue, const RunsOptions& options, bool json) {
    const std::vector<CatalogueRun> runs =
        catalogue.page(options.Query, options.Offset,
                       options.Limit > 0 ? options.Limit : catalogue.count(options.Query));
    const std::string csv = runsCsv(runs);
    if (options.Argument == "-") {
        // printLine adds a line feed of its own, so the last character of the CSV, its final line
        // feed, is cut off first. The return comes before any JSON object, so that stdout holds
        // the CSV alone.
        printLine(csv.substr(0, csv.size() - 1));
        return kExitDone;
    }
    const std::string path = platform::fullPath(options.Argument);
    if (const platform::FileFailure failure = platform::replaceFileAtomically(path, csv);
        failure.failed())
        return reportFailure("cannot write " + path + ": " + platform::fileReason(failure),
                             kExitFileError);
    // The message goes to stderr, since the result of a plain export is the file itself.
    if (!json)
        tellLine(std::to_string(runs.size()) + " run(s) written to " + path);
    return printDone(
        json, "\"file\": " + jsonString(path) + ", \"runs\": " + std::to_string(runs.size()));
}

ExitCode rescan(Catalogue& catalogue, const std::string& folder, const FigureOptions& figures,
                bool json) {
    if (!platform::fileExists(folder))
        return reportFailure("no folder " + platform::fullPath(folder), kExitFileError);
    const Rescan done = rescanFolder(catalogue, folder, figures);
    // Files that could not be read are told one by one on stderr, but they do not fail the
    // command: it still exits with kExitDone. The JSON object gives only their number.
    for (const std::string& problem : done.Problems)
        reportError(problem);
    if (!json) {
        printLine(std::to_string(done.Found) + " result files: " + std::to_string(done.Added) +
                  " added, " + std::to_string(done.Known) + " already catalogued");
        return kExitDone;
    }
    return printDone(json, "\"found\": " + std::to_string(done.Found) +
                               ", \"added\": " + std::to_string(done.Added) +
                               ", \"known\": " + std::to_string(done.Known) +
                               ", \"problems\": " + std::to_string(done.Problems.size()));
}

ExitCode edit(Catalogue& catalogue, const RunsOptions& options, bool json) {
    // Tag adds to what the run has, while the other action, Note, replaces the notes. Both give
    // false when the id is not in the catalogue.
    const bool found = options.Action == RunsAction::Tag
                           ? catalogue.addTag(options.Id, options.Argument)
                           : catalogue.setNotes(options.Id, options.Argument);
    if (!found)
        return reportFailure(
            "no run " + std::to_string(options.Id) + " in the catalogue " + catalogue.path(),
            kExitBadArguments);
    // The run is looked up again after the change, so the output shows what the catalogue now
    // holds.
    return showRun(catalogue, options.Id, json);
}

// Shared by list and export, so both take the same filter. The options write straight into the
// caller's RunsOptions, which must therefore live until the command line is parsed. --where and
// the two times are stored here as text and are checked later, in runRunsCommand.
void addFilter(CLI::App& command, RunsOptions& options) {
    command.add_option("--text", options.Query.Text,
                       "runs whose heater identifier, tags or notes hold this text");
    command.add_option("--kind", options.Query.Kind, "ambient, cv or transient")
        ->check(CLI::IsMember({"ambient", "cv", "transient"}));
    command.add_option("--outcome", options.Query.Outcome,
                       "completed, stopped, tripped, silent or \"link lost\"");
    command.add_option("--from", options.Query.From,
                       "runs that ended at or after this UTC time (2026-12-01 or "
                       "2026-12-01T08:00:00Z)");
    command.add_option("--to", options.Query.To,
                       "runs that ended before this time (a date: "
                       "to its end)");
    command.add_option("--where", options.Where,
                       "a figure's range, such as thermal_resistance>0.03 (repeatable; "
                       "<, <=, >, >=, =)");
    command.add_option("--sort", options.Query.SortColumn, "the column to sort by (default ended)")
        ->check(CLI::IsMember(sortableColumns()));
    command.add_flag("--ascending", options.Ascending, "smallest first (default: largest first)");
    // Zero passes this check and means no limit in listRuns and exportRuns.
    command.add_option("--limit", options.Limit, "at most N runs (default: all)")
        ->check(CLI::NonNegativeNumber);
    command.add_option("--offset", options.Offset, "skip the first N runs")
        ->check(CLI::NonNegativeNumber);
}

}  // namespace

// Only declares the subcommands; no catalogue is opened here. When the command line is parsed, the
// callback of the chosen subcommand stores its action and calls chosen. The options and json are
// bound by reference, so both must outlive the parsing.
void addRunsCommand(CLI::App& app, RunsOptions& options, bool& json,
                    const std::function<void()>& chosen) {
    CLI::App* runs = app.add_subcommand(
        "runs", "the run catalogue: find runs by kind, time, heater, tags and figures");
    // Exactly one subcommand has to be given. That is what lets export, rescan, tag and note share
    // options.Argument, and show, tag and note share options.Id, without overwriting each other.
    runs->require_subcommand(1);
    runs->add_option("--catalogue", options.CatalogueFile,
                     "the catalogue's file (default: runs.sqlite in the program's data folder)");
    runs->add_flag("--json", json, "print one JSON object");
    // Makes the callback for one action. The callbacks run after this function has returned, so
    // chosen and the action are copied into them; options is held by reference because the caller
    // reads the result there.
    const auto action = [&options, chosen](RunsAction what) {
        return [&options, chosen, what] {
            options.Action = what;
            chosen();
        };
    };
    CLI::App* list = runs->add_subcommand("list", "list the runs the filter matches, newest first");
    addFilter(*list, options);
    list->callback(action(RunsAction::List));
    CLI::App* show = runs->add_subcommand("show", "every column of one run");
    show->add_option("ID", options.Id, "the run's id")->required();
    show->callback(action(RunsAction::Show));
    CLI::App* exported = runs->add_subcommand("export", "write the runs the filter matches as CSV");
    exported->add_option("FILE", options.Argument, "the CSV file; - for stdout")->required();
    addFilter(*exported, options);
    exported->callback(action(RunsAction::Export));
    CLI::App* rescanned = runs->add_subcommand(
        "rescan", "read the result files of a folder into the catalogue (those not in it yet)");
    rescanned->add_option("FOLDER", options.Argument, "the folder of result files")->required();
    rescanned->callback(action(RunsAction::Rescan));
    CLI::App* tag = runs->add_subcommand("tag", "add a tag to a run");
    tag->add_option("ID", options.Id, "the run's id")->required();
    tag->add_option("TAG", options.Argument, "one word")
        ->required()
        ->check([](const std::string& word) {
            // A CLI11 check returns the error text, and an empty string accepts the value. "two
            // words" is refused because of its space; an empty tag is refused as well.
            return word.empty() || word.find_first_of(" \t\r\n") != std::string::npos
                       ? std::string("a tag is one word")
                       : std::string();
        });
    tag->callback(action(RunsAction::Tag));
    CLI::App* note = runs->add_subcommand("note", "replace a run's notes");
    note->add_option("ID", options.Id, "the run's id")->required();
    note->add_option("TEXT", options.Argument, "the notes")->required();
    note->callback(action(RunsAction::Note));
}

// The options are taken by value because the filter is completed in place here: conditions are
// added, time bounds rewritten and the sort direction set, without touching the caller's copy.
ExitCode runRunsCommand(RunsOptions options, const FigureOptions& figures, bool json) {
    // Conditions add up in the query when --where is repeated. They and the time bounds are parsed
    // before the catalogue is opened, so a wrong filter ends the command without touching the
    // file.
    for (const std::string& text : options.Where) {
        std::string problem;
        const std::optional<FigureCondition> condition = parseFigureCondition(text, problem);
        if (!condition)
            return reportFailure(problem, kExitBadArguments);
        options.Query.Figures.push_back(*condition);
    }
    for (std::string* bound : {&options.Query.From, &options.Query.To})
        if (!bound->empty()) {
            std::string problem;
            const std::optional<std::string> parsed = parseTimeBound(*bound, problem);
            if (!parsed)
                return reportFailure(problem, kExitBadArguments);
            *bound = *parsed;
        }
    options.Query.Descending = !options.Ascending;
    const std::string path =
        options.CatalogueFile.empty() ? catalogueFile() : platform::fullPath(options.CatalogueFile);
    // Only the default can be missing a folder, which is why the message speaks of the two
    // environment variables.
    if (path.empty())
        return reportFailure(
            "no folder for the run catalogue: neither XDG_DATA_HOME nor HOME "
            "is an absolute path",
            kExitFileError);
    CatalogueOpening opening = Catalogue::open(path);
    // No catalogue means failure, with Problem as the reason. A Problem alongside an opened
    // catalogue is only told on stderr, and the command goes on.
    if (!opening.Opened)
        return reportFailure(opening.Problem, kExitFileError);
    if (!opening.Problem.empty())
        reportError(opening.Problem);
    // A new catalogue has no runs to find yet, so the user is pointed to rescan; the hint is left
    // out when rescan is the command being run. The chosen action is carried out in either case.
    if (opening.Fresh && options.Action != RunsAction::Rescan)
        tellLine("the run catalogue " + path +
                 " is new: quorinmet-cli runs rescan FOLDER reads a folder of result files "
                 "into it");
    Catalogue& catalogue = *opening.Opened;
    // A database error thrown by an action ends here as one reported failure with the catalogue's
    // path. Only SqliteError is caught; other exceptions pass on to the caller.
    try {
        switch (options.Action) {
            case RunsAction::List:
                return listRuns(catalogue, options, json);
            case RunsAction::Show:
                return showRun(catalogue, options.Id, json);
            case RunsAction::Export:
                return exportRuns(catalogue, options, json);
            case RunsAction::Rescan:
                return rescan(catalogue, options.Argument, figures, json);
            case RunsAction::Tag:
            case RunsAction::Note:
                return edit(catalogue, options, json);
        }
    } catch (const SqliteError& error) {
        return reportFailure("the run catalogue " + path + ": " + error.what(), kExitFileError);
    }
    // Reached only when Action holds a value that none of the cases names.
    return kExitDone;
}
