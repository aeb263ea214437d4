// A page of the window on its own, following the session against the simulated instrument as
// the window would: shown, and the instrument's start-up writes done before the test begins.
#pragma once

#include <QSize>
#include <QTest>
#include <memory>

#include "tests/integration/LinkedController.h"

template <typename PageType>
class PageOnInstrument : public LinkedController {
protected:
    void SetUp() override {
        LinkedController::SetUp();
        Settings.AddRecordDateTime = 0;
    }

    void TearDown() override {
        if (News != 0)
            testSession().unsubscribe(News);
        Page.reset();
        LinkedController::TearDown();
    }

    // Shows Page at the size, following the session's news.
    void showPage(QSize size) {
        News = testSession().subscribe(
            [this](const SessionEvent& event) { Page->onSessionEvent(event); });
        Page->resize(size);
        Page->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Page.get()));
        runFor(1000);  // start-up writes done, polling under way
    }

    std::unique_ptr<PageType> Page;
    int News = 0;
};
