// The session every test runs in: created as each test starts, ended when it has ended, so no
// test sees what another one left behind and the order the tests run in cannot matter.
#pragma once

#include <gtest/gtest.h>

#include "control/Session.h"

// The session of the test that runs (made afresh by startTestSession when there is none).
Session& testSession();
// Ends the test's session, if any, and starts a fresh one: every program-wide record as at
// program start. A fixture sets up what it needs on top of this.
Session& startTestSession();
// Ends the test's session (the port closed), if any.
void endTestSession();

// Starts a session when each test starts and ends it when the test has ended.
class TestSessionListener : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override { startTestSession(); }
    void OnTestEnd(const ::testing::TestInfo&) override { endTestSession(); }
};

// Adds TestSessionListener to GoogleTest's listeners; every test main calls it before the run.
inline void installTestSession() {
    ::testing::UnitTest::GetInstance()->listeners().Append(new TestSessionListener);
}
