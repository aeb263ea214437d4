// The program-wide state put back as the program starts, before and after every test.
#pragma once

#include <gtest/gtest.h>

// The device record, the variables, the settings values and the settings file binding, the
// controller (its port closed, its window slots empty), the process machines' scratch and notice,
// the commands' error receiver, the observer lists, the port device override, the console list,
// the tick source, the line clock and the local clock: all as they are when the program starts.
// A fixture sets up what it needs on top of this.
void resetProgramState();

// Resets the program-wide state when each test starts and when it has ended, so no test sees
// what another one left behind and the order the tests run in cannot matter.
class ProgramStateReset : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override { resetProgramState(); }
    void OnTestEnd(const ::testing::TestInfo&) override { resetProgramState(); }
};

// Adds ProgramStateReset to GoogleTest's listeners; every test main calls it before the run.
inline void installProgramStateReset() {
    ::testing::UnitTest::GetInstance()->listeners().Append(new ProgramStateReset);
}
