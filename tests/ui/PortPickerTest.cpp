// Tests of the port picker: the devices are listed on a worker thread, so neither building the
// window nor the 20 ms cycle waits for the walk of sysfs, and the list opens with a fresh listing.
#include <QAbstractItemView>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "UiFixture.h"
#include "ui/PortPicker.h"

namespace {

const SerialPortEntry kUsbAdapter{"/dev/ttyUSB0  \u00b7  0403:6001  \u00b7  usb-FTDI-if00-port0",
                                  "/dev/serial/by-id/usb-FTDI-if00-port0"};
const SerialPortEntry kUart{"/dev/ttyS4", "/dev/ttyS4"};
constexpr int kWaitMs = 5000;

// A listing that waits until the test lets it finish: the first call finds the adapter alone,
// later ones the UART beside it.
class HeldListing {
public:
    PortPicker::Lister lister() {
        return [this] { return list(); };
    }

    void release() {
        const std::lock_guard lock(Mutex);
        Open = true;
        Released.notify_all();
    }

    int calls() {
        const std::lock_guard lock(Mutex);
        return int(Threads.size());
    }

    std::vector<QThread*> threads() {
        const std::lock_guard lock(Mutex);
        return Threads;
    }

private:
    std::mutex Mutex;
    std::condition_variable Released;
    bool Open = false;
    std::vector<QThread*> Threads;

    QList<SerialPortEntry> list() {
        std::unique_lock lock(Mutex);
        Threads.push_back(QThread::currentThread());
        const bool first = Threads.size() == 1;
        // A test that never releases fails on its own checks instead of hanging.
        Released.wait_for(lock, std::chrono::seconds(10), [this] { return Open; });
        if (first)
            return {kUsbAdapter};
        return {kUsbAdapter, kUart};
    }
};

class PortPickerTest : public UiFixture {
protected:
    HeldListing Listing;
    std::unique_ptr<QWidget> Window = std::make_unique<QWidget>();

    void TearDown() override {
        Listing.release();
        Window.reset();
        // The listings hold the test's lister: none may outlive it.
        QThreadPool::globalInstance()->waitForDone();
        UiFixture::TearDown();
    }

    PortPicker* showPicker() {
        auto* picker = new PortPicker(Window.get(), Listing.lister());
        Window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
        return picker;
    }

    static std::vector<QString> items(const PortPicker* picker) {
        std::vector<QString> texts;
        for (int index = 0; index < picker->count(); ++index)
            texts.push_back(picker->itemData(index).toString());
        return texts;
    }
};

TEST_F(PortPickerTest, ListsOnAWorkerWhileTheGuiThreadRunsOn) {
    const PortPicker* picker = showPicker();
    EXPECT_EQ(picker->placeholderText(), "looking for serial devices");
    // The event loop turns while the listing is held: the window was built without waiting.
    ASSERT_TRUE(QTest::qWaitFor([this] { return Listing.calls() == 1; }, kWaitMs));
    EXPECT_NE(Listing.threads()[0], QThread::currentThread());
    QTimer tick;
    int ticks = 0;
    QObject::connect(&tick, &QTimer::timeout, [&ticks] { ++ticks; });
    tick.start(20);
    ASSERT_TRUE(QTest::qWaitFor([&ticks] { return ticks >= 3; }, kWaitMs));
    EXPECT_EQ(picker->count(), 0);

    Listing.release();
    ASSERT_TRUE(QTest::qWaitFor([picker] { return picker->count() == 1; }, kWaitMs));
    EXPECT_EQ(picker->itemText(0), kUsbAdapter.Text);
    EXPECT_EQ(picker->itemData(0).toString(), kUsbAdapter.Device);
    EXPECT_EQ(picker->placeholderText(), "choose a device (1)");
    EXPECT_EQ(picker->currentIndex(), -1);
}

TEST_F(PortPickerTest, TheListOpensWithAFreshListing) {
    PortPicker* picker = showPicker();
    Listing.release();
    ASSERT_TRUE(QTest::qWaitFor([picker] { return picker->count() == 1; }, kWaitMs));

    // The UART came without a udev event (none where udev does not run): opening lists again.
    picker->showPopup();
    EXPECT_FALSE(picker->view()->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([picker] { return picker->view()->isVisible(); }, kWaitMs));
    EXPECT_EQ(Listing.calls(), 2);
    EXPECT_EQ(items(picker), (std::vector<QString>{kUsbAdapter.Device, kUart.Device}));
    EXPECT_EQ(picker->placeholderText(), "choose a device (2)");
    picker->hidePopup();
}

TEST_F(PortPickerTest, RefreshesAskedForDuringAListingMakeOneMore) {
    PortPicker* picker = showPicker();
    ASSERT_TRUE(QTest::qWaitFor([this] { return Listing.calls() == 1; }, kWaitMs));
    // A replug brings several tty events while the first listing still walks sysfs.
    picker->refresh();
    picker->refresh();
    picker->refresh();
    Listing.release();
    ASSERT_TRUE(QTest::qWaitFor([picker] { return picker->count() == 2; }, kWaitMs));
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    // The first listing, older than the events, was never shown.
    EXPECT_EQ(Listing.calls(), 2);
    EXPECT_EQ(items(picker), (std::vector<QString>{kUsbAdapter.Device, kUart.Device}));
}

TEST_F(PortPickerTest, AListingThatEndsAfterThePickerWentIsDropped) {
    // Hidden before its listing is in: the list does not open over another page.
    PortPicker* hidden = showPicker();
    hidden->showPopup();
    hidden->hide();
    // Closed before its listing is in: the result goes nowhere.
    auto* closed = new PortPicker(Window.get(), Listing.lister());
    ASSERT_TRUE(QTest::qWaitFor([this] { return Listing.calls() == 2; }, kWaitMs));
    delete closed;
    Listing.release();
    ASSERT_TRUE(QTest::qWaitFor([hidden] { return hidden->count() > 0; }, kWaitMs));
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_FALSE(hidden->view()->isVisible());
}

}  // namespace
