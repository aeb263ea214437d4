// The results folder searched for a plan's state file that is not finished.
#include "control/UnfinishedPlan.h"

#include <dirent.h>

#include <algorithm>
#include <vector>

#include "control/PlanRunner.h"
#include "plan/PlanReader.h"
#include "platform/OutsideFile.h"

std::optional<UnfinishedPlan> newestUnfinishedPlan(const std::string& results,
                                                   const std::string& prefix) {
    std::vector<std::string> names;
    if (DIR* folder = opendir(results.c_str())) {
        while (const dirent* entry = readdir(folder)) {
            // The results folder holds many result files beside the plans' folders: those the
            // listing already knows are no folder are not opened.
            const bool folderOrUnknown = entry->d_type == DT_DIR || entry->d_type == DT_UNKNOWN;
            if (folderOrUnknown && std::string(entry->d_name).rfind(prefix, 0) == 0 &&
                entry->d_name[0] != '.')
                names.emplace_back(entry->d_name);
        }
        closedir(folder);
    }
    // The UTC start at the end of the names sorts a plan's folders by age.
    std::sort(names.rbegin(), names.rend());
    for (const std::string& name : names) {
        const std::string path = results + "/" + name;
        std::string text;
        if (platform::readWholeFile(path + "/state.json", kMaxPlanBytes * 64, text).failed())
            continue;
        if (std::optional<PlanState> state = parseState(text); state && !state->Finished)
            return UnfinishedPlan{path, std::move(*state)};
    }
    return std::nullopt;
}

std::optional<UnfinishedPlan> planToOfferResuming(const std::string& results) {
    std::optional<UnfinishedPlan> newest = newestUnfinishedPlan(results, "");
    if (newest && newest->State.End == planEndName(PlanEnd::Aborted))
        return std::nullopt;
    return newest;
}
