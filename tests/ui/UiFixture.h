// Shared set-up of the ui tests: fresh program-wide records, a tick count the test sets and the
// error box replaced by a list of messages.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <cstdint>
#include <vector>

#include "control/Controller.h"
#include "model/VariableTable.h"
#include "platform/TickCount.h"
#include "records/QuorinMetDevice.h"
#include "records/Settings.h"
#include "ui/ErrorBox.h"

class UiFixture : public ::testing::Test {
protected:
    static inline uint32_t Now = 0;
    static uint32_t fakeTickCount() { return Now; }

    void SetUp() override {
        QuorinMetDevice = CQuorinMetDevice{};
        BuildDefaultTable(QuorinMetDevice);
        Settings = CQuorinMetSettings{};
        Settings.ComPortNo = 0;  // no port number names a real serial port
        Controller = CQuorinMetController{};
        Now = 0;
        SavedTickSource = platform::TickSource;
        platform::TickSource = fakeTickCount;
        setErrorPresenter([this](const QString& message) { Errors.push_back(message); });
    }

    void TearDown() override {
        platform::TickSource = SavedTickSource;
        setErrorPresenter({});
    }

    std::vector<QString> Errors;

private:
    uint32_t (*SavedTickSource)() = nullptr;
};
