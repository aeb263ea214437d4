// Tests of the program entry's parts: the error box around events, the signal close, texts, fonts.
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFontInfo>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>
#include <csignal>
#include <stdexcept>
#include <vector>

#include "UiFixture.h"
#include "ui/ErrorBox.h"
#include "ui/Fonts.h"
#include "ui/SignalCloser.h"
#include "ui/Text1252.h"

namespace {

// An object whose event handler fails the way the test chooses.
class Failing : public QObject {
public:
    std::function<void()> Fail;

protected:
    bool event(QEvent*) override {
        Fail();
        return true;
    }
};

class ApplicationTest : public UiFixture {
protected:
    // Delivers an event to the object through the application's event dispatch.
    static bool deliver(QObject& receiver) {
        QEvent event(QEvent::User);
        return QCoreApplication::sendEvent(&receiver, &event);
    }
};

TEST_F(ApplicationTest, ExceptionFromAnEventIsShownAndTheProgramGoesOn) {
    Failing failing;
    failing.Fail = [] { throw std::runtime_error("Unable to write to /x/y.dsf"); };
    EXPECT_FALSE(deliver(failing));
    failing.Fail = [] {};
    EXPECT_TRUE(deliver(failing));
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_EQ(Errors[0], "Unable to write to /x/y.dsf");
}

TEST_F(ApplicationTest, NonStandardExceptionIsShownWithAnEmptyMessage) {
    Failing failing;
    failing.Fail = [] { throw 42; };
    deliver(failing);
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_TRUE(Errors[0].isEmpty());
}

TEST_F(ApplicationTest, ErrorsWhileABoxIsOpenWaitTheirTurnOnce) {
    Failing inner;
    inner.Fail = [] { throw std::runtime_error("second"); };
    int opened = 0;
    // While the box is open the failing timer fires again and again.
    setErrorPresenter([&](const QString& message) {
        Errors.push_back(message);
        if (++opened == 1) {
            deliver(inner);
            deliver(inner);
            showErrorBox("first");
        }
    });
    Failing outer;
    outer.Fail = [] { throw std::runtime_error("first"); };

    deliver(outer);
    EXPECT_EQ(Errors, (std::vector<QString>{"first", "second"}))
        << "one box at a time, each message once, the waiting one after the open one";
    deliver(outer);
    EXPECT_EQ(Errors.size(), 3u) << "the next error after the box closed is shown again";
}

// The real box must not hold the event loop: the 20 ms cycle goes on while it is open.
TEST_F(ApplicationTest, TheMessageBoxDoesNotHoldTheEventLoop) {
    setErrorPresenter({});
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(1);
    showErrorBox("Unable to write to /x/quorinmet.ini");
    showErrorBox("Unable to write to /x/quorinmet.ini");
    QMessageBox* box = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<QMessageBox*>(widget); found && found->isVisible())
            box = found;
    ASSERT_NE(box, nullptr) << "the box is open when showErrorBox returns";
    for (int pass = 0; pass < 1000 && ticks < 3; ++pass)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    EXPECT_GE(ticks, 3);
    int boxes = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        boxes += qobject_cast<QMessageBox*>(widget) != nullptr && widget->isVisible() ? 1 : 0;
    EXPECT_EQ(boxes, 1) << "the same message waits behind the open box only once";
    box->accept();
    QCoreApplication::processEvents();
}

class ClosingWindow : public QWidget {
public:
    int Closes = 0;

protected:
    void closeEvent(QCloseEvent* event) override {
        ++Closes;
        event->accept();
    }
};

class SignalCloseTest : public ::testing::TestWithParam<int> {};

TEST_P(SignalCloseTest, SignalClosesTheWindowFromTheEventLoop) {
    // The window is built after the handlers are in place and after the signal came.
    SignalCloser closer;
    ASSERT_EQ(std::raise(GetParam()), 0);
    ClosingWindow window;
    window.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(window.Closes, 0) << "the handler itself must not touch the window";

    closer.closeOnSignal(&window);
    // The handler has written the pipe already; each pass polls it without waiting.
    for (int pass = 0; pass < 10 && window.Closes == 0; ++pass)
        QCoreApplication::processEvents();

    EXPECT_EQ(window.Closes, 1);
    EXPECT_FALSE(window.isVisible());
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalCloseTest, ::testing::Values(SIGTERM, SIGINT, SIGHUP));

// A window whose close cannot write its settings.
class RefusingWindow : public QWidget {
protected:
    void closeEvent(QCloseEvent* event) override {
        showErrorBox("Unable to write to /x/quorinmet.ini");
        event->accept();
    }
};

// A service manager's SIGTERM: nobody presses OK, so the error goes to standard error, the
// window closes at once and the exit code tells of the failure.
TEST_F(ApplicationTest, SignalCloseWithAnErrorPrintsItAndFails) {
    RefusingWindow window;
    window.show();
    {
        SignalCloser closer;
        closer.closeOnSignal(&window);
        testing::internal::CaptureStderr();
        ASSERT_EQ(std::raise(SIGTERM), 0);
        for (int pass = 0; pass < 10 && window.isVisible(); ++pass)
            QCoreApplication::processEvents();
        const std::string printed = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(window.isVisible());
        EXPECT_EQ(closer.exitCode(), 1);
        EXPECT_EQ(printed, "Unable to write to /x/quorinmet.ini\n");
        EXPECT_TRUE(Errors.empty()) << "no box waits for OK";
    }
    showErrorBox("after the closer");
    EXPECT_EQ(Errors, std::vector<QString>{"after the closer"}) << "boxes again";
}

TEST(Text1252Test, DecodesTheCodePage) {
    struct Case {
        const char* Bytes;
        const char* Utf8;
    };
    const Case cases[] = {
        {"\xB0"
         "C",
         "\u00B0C"},
        {"\x80", "\u20AC"},
        {"\x96\x9F", "\u2013\u0178"},
        {"\x81", "\u0081"},
        {"\xE4\xFF", "\u00E4\u00FF"},
        {"mA", "mA"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fromWin1252(c.Bytes), QString::fromUtf8(c.Utf8)) << c.Bytes;
        EXPECT_EQ(toWin1252(QString::fromUtf8(c.Utf8)), c.Bytes) << c.Bytes;
    }
}

TEST(Text1252Test, EveryByteSurvivesTheRoundTrip) {
    std::string all;
    for (int byte = 1; byte < 256; ++byte)
        all.push_back(static_cast<char>(byte));
    EXPECT_EQ(toWin1252(fromWin1252(all)), all);
}

TEST(Text1252Test, CharactersOutsideTheCodePageBecomeQuestionMarks) {
    EXPECT_EQ(toWin1252(QString::fromUtf8("\u03A9 \u0080")), "? ?");
}

TEST(FontsTest, WindowsFamiliesResolveToTheirMetricTwins) {
    EXPECT_EQ(QFontInfo(windowsFont("Arial", 13)).family(), "Liberation Sans");
    EXPECT_EQ(QFontInfo(windowsFont("Arial Narrow", 40)).family(), "Liberation Sans Narrow");
    EXPECT_EQ(windowsFont("Arial", 16, true).pixelSize(), 16);
    EXPECT_TRUE(windowsFont("Arial", 16, true).bold());
}

}  // namespace
