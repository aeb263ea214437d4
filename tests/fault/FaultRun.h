// The linked controller with polling under way, for runs in which something fails.
#pragma once

#include <cmath>
#include <filesystem>
#include <map>
#include <string>

#include "../integration/LinkedController.h"

class FaultRun : public LinkedController {
protected:
    void SetUp() override {
        LinkedController::SetUp();
        // Generated file names without the date, so a test knows them in advance.
        Settings.AddRecordDateTime = 0;
        runFor(1000);  // start-up writes done, polling under way
    }
};

// ISense where the instrument drives the heater at ISetMin, the current the table starts with.
inline bool isAtStartCurrent(float isense) {
    return std::fabs(isense - 2.5f) < 0.3f;
}

// Every entry of a folder: a file's bytes, or "<folder>" for a subfolder.
inline std::map<std::string, std::string> folderContents(const std::string& folder) {
    std::map<std::string, std::string> contents;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        contents[name] = entry.is_directory() ? "<folder>" : readBytes(entry.path().string());
    }
    return contents;
}
