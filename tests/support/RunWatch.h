// What tests of runs share: a working folder and data folder of their own, the run ends the
// session tells, and a short run announced as the machines announce it.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "control/Session.h"
#include "model/VariableTable.h"
#include "process/DataFile.h"
#include "process/RunEvents.h"
#include "records/QuorinMetDevice.h"
#include "tests/platform/TempFolder.h"
#include "tests/support/TestSession.h"

// A run's journal lies in the working folder, and one that cannot stay goes to the data folder:
// both the test's own while it is entered.
struct RunFolders {
    TempFolder Folder;
    TempFolder DataHome;
    std::string PreviousFolder = std::filesystem::current_path().string();

    void enter() const {
        ASSERT_EQ(chdir(Folder.Path.c_str()), 0);
        setenv("XDG_DATA_HOME", DataHome.Path.c_str(), 1);
    }
    void leave() const {
        unsetenv("XDG_DATA_HOME");
        ASSERT_EQ(chdir(PreviousFolder.c_str()), 0);
    }
};

// The run ends the test's session tells while this exists.
struct ToldRunEnds {
    std::vector<RunOutcome> Told;
    int Subscription = testSession().subscribe([this](const SessionEvent& event) {
        if (const auto* end = std::get_if<RunEnded>(&event))
            Told.push_back(end->Outcome);
    });

    ToldRunEnds() = default;
    ToldRunEnds(const ToldRunEnds&) = delete;
    ToldRunEnds& operator=(const ToldRunEnds&) = delete;
    ~ToldRunEnds() {
        if (Session* session = Session::active())
            session->unsubscribe(Subscription);
    }
};

// A C-V run of two samples that the operator stops (no result file, its journal kept), announced
// as the machine and the Stop command announce it.
inline void announceStoppedRunOfTwoSamples() {
    RunEvent event;
    event.Run = RunKind::CurrentVoltage;
    event.Type = RunEventType::Started;
    RunEvents.Notify(event);
    event.Type = RunEventType::Sample;
    for (const float current : {2.5f, 5.0f}) {
        Variables.ISet.SetValue(current);
        event.SampleIndex = PushAllHistory(QuorinMetDevice);
        RunEvents.Notify(event);
    }
    event.Type = RunEventType::Ended;
    event.End = RunEnd::Stopped;
    RunEvents.Notify(event);
}
