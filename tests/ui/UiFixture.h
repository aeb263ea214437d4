// Shared set-up of the ui tests: on top of the program-wide state at start (a session of its own
// around every test), the default table, a tick count the test sets and the error box replaced by a
// list of messages.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <cstdint>
#include <vector>

#include "model/VariableTable.h"
#include "platform/TickCount.h"
#include "records/QuorinMetDevice.h"
#include "records/Settings.h"
#include "tests/support/TestSession.h"
#include "ui/ErrorBox.h"

class UiFixture : public ::testing::Test {
protected:
    static inline uint32_t Now = 0;
    static uint32_t fakeTickCount() { return Now; }

    void SetUp() override {
        BuildDefaultTable(QuorinMetDevice);
        Settings.ComPortNo = 0;  // no port number names a real serial port
        Now = 0;
        platform::TickSource = fakeTickCount;
        setErrorPresenter([this](const QString& message) { Errors.push_back(message); });
    }

    void TearDown() override { setErrorPresenter({}); }

    std::vector<QString> Errors;
};
