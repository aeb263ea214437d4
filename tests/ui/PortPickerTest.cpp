// Tests of the port picker: the devices are listed on a worker thread once the list is first
// opened, so neither building the window nor the 20 ms cycle waits for the walk of sysfs; the
// list opens with a fresh listing, shows the device in use and fits the window; the port links
// are listed with what they point to.
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractItemView>
#include <QScreen>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

#include "UiFixture.h"
#include "control/Commands.h"
#include "platform/FileLocations.h"
#include "tests/link/PtyDevice.h"
#include "tests/platform/TempFolder.h"
#include "ui/PortPicker.h"

namespace {

const SerialPortEntry kUsbAdapter{"/dev/ttyUSB0  \u00b7  0403:6001  \u00b7  usb-FTDI-if00-port0",
                                  "/dev/serial/by-id/usb-FTDI-if00-port0", "/dev/ttyUSB0"};
const SerialPortEntry kUart{"/dev/ttyS4", "/dev/ttyS4", "/dev/ttyS4"};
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

TEST_F(PortPickerTest, ListsOnAWorkerOnlyOnceOpenedWhileTheGuiThreadRunsOn) {
    PortPicker* picker = showPicker();
    EXPECT_EQ(picker->placeholderText(), "choose a device");
    // Building and showing the window lists nothing: the cycle turns without a listing.
    QTimer tick;
    int ticks = 0;
    QObject::connect(&tick, &QTimer::timeout, [&ticks] { ++ticks; });
    tick.start(20);
    ASSERT_TRUE(QTest::qWaitFor([&ticks] { return ticks >= 3; }, kWaitMs));
    EXPECT_EQ(Listing.calls(), 0);

    picker->showPopup();
    // The event loop turns while the listing is held.
    ASSERT_TRUE(QTest::qWaitFor([this] { return Listing.calls() == 1; }, kWaitMs));
    EXPECT_NE(Listing.threads()[0], QThread::currentThread());
    ticks = 0;
    ASSERT_TRUE(QTest::qWaitFor([&ticks] { return ticks >= 3; }, kWaitMs));
    EXPECT_EQ(picker->count(), 0);

    Listing.release();
    ASSERT_TRUE(QTest::qWaitFor([picker] { return picker->count() == 1; }, kWaitMs));
    EXPECT_EQ(picker->itemText(0), kUsbAdapter.Text);
    EXPECT_EQ(picker->itemData(0).toString(), kUsbAdapter.Device);
    EXPECT_EQ(picker->placeholderText(), "choose a device");
    EXPECT_EQ(picker->currentIndex(), -1) << "no device in use was told";
    picker->hidePopup();
}

TEST_F(PortPickerTest, TheListOpensWithAFreshListing) {
    PortPicker* picker = showPicker();
    picker->showPopup();
    Listing.release();
    ASSERT_TRUE(QTest::qWaitFor([picker] { return picker->view()->isVisible(); }, kWaitMs));
    EXPECT_EQ(picker->count(), 1);
    picker->hidePopup();

    // The UART came without a udev event (none where udev does not run): opening lists again.
    picker->showPopup();
    EXPECT_FALSE(picker->view()->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([picker] { return picker->view()->isVisible(); }, kWaitMs));
    EXPECT_EQ(Listing.calls(), 2);
    EXPECT_EQ(items(picker), (std::vector<QString>{kUsbAdapter.Device, kUart.Device}));
    picker->hidePopup();
}

TEST_F(PortPickerTest, RefreshesAskedForDuringAListingMakeOneMore) {
    PortPicker* picker = showPicker();
    picker->refresh();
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
    closed->showPopup();
    ASSERT_TRUE(QTest::qWaitFor([this] { return Listing.calls() == 2; }, kWaitMs));
    delete closed;
    Listing.release();
    ASSERT_TRUE(QTest::qWaitFor([hidden] { return hidden->count() > 0; }, kWaitMs));
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_FALSE(hidden->view()->isVisible());
}

// The picker shows the device the port number leads to, whichever entry leads there, and after a
// choice the chosen one; a choice that cannot be made leaves the device in use shown.
TEST_F(PortPickerTest, ShowsTheDeviceInUseAndAfterAChoiceTheChosenOne) {
    PortPicker* picker = showPicker();
    picker->showDeviceInUse("/dev/ttyS4");
    EXPECT_EQ(picker->currentIndex(), -1) << "nothing listed yet";
    Listing.release();
    picker->refresh();
    ASSERT_TRUE(QTest::qWaitFor([picker] { return picker->count() == 1; }, kWaitMs));
    EXPECT_EQ(picker->currentIndex(), -1) << "the first listing has no UART";
    picker->refresh();
    ASSERT_TRUE(QTest::qWaitFor([picker] { return picker->count() == 2; }, kWaitMs));
    EXPECT_EQ(picker->currentText(), kUart.Text);

    Settings.ComPortNo = 90000 + static_cast<int32_t>(getpid() % 10000);
    const std::string link =
        platform::writableFolder() + "ports/COM" + std::to_string(Settings.ComPortNo);
    int chosen = 0;
    QObject::connect(picker, &PortPicker::deviceChosen, [&chosen] { ++chosen; });
    picker->setCurrentIndex(0);
    emit picker->activated(0);
    EXPECT_EQ(std::filesystem::read_symlink(link), kUsbAdapter.Device.toStdString());
    unlink(link.c_str());
    EXPECT_EQ(picker->currentText(), kUsbAdapter.Text) << "the chosen device, not a count";
    EXPECT_EQ(chosen, 1);
    picker->refresh();
    QThreadPool::globalInstance()->waitForDone();
    ASSERT_TRUE(QTest::qWaitFor([this] { return Listing.calls() == 3; }, kWaitMs));
    QCoreApplication::processEvents();
    EXPECT_EQ(picker->currentText(), kUsbAdapter.Text) << "kept through a new listing";

    Settings.ComPortNo = 0;
    std::vector<std::string> refusals;
    Commands.ReportError = [&refusals](const std::string& why) { refusals.push_back(why); };
    picker->setCurrentIndex(1);
    emit picker->activated(1);
    Commands.ReportError = nullptr;
    EXPECT_EQ(refusals.size(), 1u) << "the refusal is told";
    EXPECT_EQ(picker->currentText(), kUsbAdapter.Text) << "still the device in use";
    EXPECT_EQ(chosen, 1);
}

// However long its entries, the open list stays inside the window and on the screen.
TEST_F(PortPickerTest, TheOpenListFitsTheWindow) {
    const QString longName =
        "/dev/ttyUSB0  \u00b7  0403:6001  \u00b7  Future Technology Devices International, Ltd  "
        "\u00b7  FT232R USB UART  \u00b7  serial A10KZP0Q  \u00b7  "
        "usb-FTDI_FT232R_USB_UART_A10KZP0Q-if00-port0";
    auto* picker = new PortPicker(Window.get(), [longName] {
        return QList<SerialPortEntry>{{longName, "/dev/serial/by-id/x", "/dev/ttyUSB0"}};
    });
    Window->resize(600, 300);
    picker->setGeometry(380, 20, 200, 24);
    Window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
    picker->showPopup();
    ASSERT_TRUE(QTest::qWaitFor([picker] { return picker->view()->isVisible(); }, kWaitMs));
    const QRect list = picker->view()->window()->geometry();
    const QRect window(Window->mapToGlobal(QPoint(0, 0)), Window->size());
    EXPECT_GE(list.left(), window.left());
    EXPECT_LE(list.right(), window.right());
    EXPECT_TRUE(picker->screen()->availableGeometry().contains(list));
    EXPECT_GT(list.width(), picker->width()) << "wider than the picker, for the long names";
    picker->hidePopup();
}

// The links ports/COM<n>, by number, with what they point to: a pseudo-terminal (a simulator's),
// a device by another name, or nothing; other entries of ports/ are left out.
TEST(PortLinks, AreListedByNumberWithWhatTheyPointTo) {
    TempFolder folder;
    const std::string ports = folder.file("ports");
    ASSERT_EQ(mkdir(ports.c_str(), 0755), 0);
    linktest::PtyDevice simulator;
    const std::string stand = folder.file("stand-in");
    writeBytes(stand, "");
    ASSERT_EQ(symlink(simulator.SlavePath.c_str(), (ports + "/COM10").c_str()), 0);
    ASSERT_EQ(symlink("/dev/ttyUSB97", (ports + "/COM2").c_str()), 0);
    ASSERT_EQ(symlink("../stand-in", (ports + "/COM3").c_str()), 0);
    ASSERT_EQ(symlink("/dev/null", (ports + "/COMx").c_str()), 0);
    ASSERT_EQ(symlink("/dev/null", (ports + "/COM0").c_str()), 0);
    ASSERT_EQ(symlink("/dev/null", (ports + "/COM4.new").c_str()), 0);
    writeBytes(ports + "/COM5", "");

    const QList<SerialPortEntry> links = listPortLinks(folder.Path);
    const QString pty = QString::fromStdString(simulator.SlavePath);
    const QString standIn = QString::fromStdString(stand);
    const std::vector<SerialPortEntry> expected = {
        {"ports/COM2  \u2192  /dev/ttyUSB97  \u00b7  missing", "", ""},
        {"ports/COM3  \u2192  " + standIn, standIn, standIn},
        {"ports/COM10  \u2192  " + pty + "  \u00b7  pseudo-terminal", pty, pty},
    };
    ASSERT_EQ(links.size(), qsizetype(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(links[i].Text, expected[i].Text);
        EXPECT_EQ(links[i].Device, expected[i].Device) << links[i].Text.toStdString();
        EXPECT_EQ(links[i].Node, expected[i].Node) << links[i].Text.toStdString();
    }
    EXPECT_TRUE(listPortLinks(folder.file("none/")).isEmpty()) << "no ports/ folder";
}

}  // namespace
