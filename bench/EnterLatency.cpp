// Latency from Enter in the ISet panel of the real main window, with its 20 ms timer, to the
// first byte of the write at the instrument: the simulator runs in this process on a thread of
// its own and stamps each host line with the monotonic time of its first byte.
//   quorinmet_bench_enter [PRESSES]   (default 200; needs a display, else runs offscreen)
#include <poll.h>

#include <QEventLoop>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "control/Session.h"
#include "platform/CNumeric.h"
#include "platform/ExecutablePath.h"
#include "platform/TickCount.h"
#include "records/Settings.h"
#include "sim/InstrumentSimulator.h"
#include "sim/PortLink.h"
#include "ui/QuorinMetApplication.h"
#include "ui/UnitQuorinMetMain.h"
#include "ui/UnitQuorinMetVarFrame.h"

namespace {

constexpr int32_t kPortNo = 6;
constexpr int kDefaultPresses = 200;
// Start-up writes one variable per tick; well after them the link only polls.
constexpr size_t kLinesBeforeStart = 60;
constexpr int kWakeMs = 5;
constexpr uint64_t kGiveUpUs = 2000000;
// Presses land at random phases of the tick: a pause of 40 to 79 ms, in whole milliseconds,
// before each.
constexpr int kMinPauseMs = 40;
constexpr int kMaxPauseMs = 79;

// The simulator on its own thread; host lines and their first-byte times collect in Lines.
class SimulatorThread {
public:
    SimulatorThread() : Link(platform::executableDir(), kPortNo) {
        if (!Simulator.open() || !Link.pointTo(Simulator.slavePath())) {
            std::perror("simulator");
            std::exit(1);
        }
        Simulator.OnHostLine = [this](const std::string& line, uint64_t firstByteUs) {
            const std::lock_guard<std::mutex> lock(Mutex);
            Lines.emplace_back(line, firstByteUs);
        };
        Thread = std::thread([this] { run(); });
    }
    ~SimulatorThread() {
        Stop = true;
        Thread.join();
    }

    size_t lineCount() {
        const std::lock_guard<std::mutex> lock(Mutex);
        return Lines.size();
    }

    // First-byte time of the first line equal to text that began at or after fromUs; 0 if none.
    uint64_t lineSince(const std::string& text, uint64_t fromUs) {
        const std::lock_guard<std::mutex> lock(Mutex);
        for (const auto& [line, us] : Lines) {
            if (us >= fromUs && line == text)
                return us;
        }
        return 0;
    }

private:
    InstrumentSimulator Simulator;
    PortLink Link;
    std::mutex Mutex;
    std::vector<std::pair<std::string, uint64_t>> Lines;
    std::atomic<bool> Stop = false;
    std::thread Thread;

    void run() {
        while (!Stop) {
            const short events = POLLIN | (Simulator.outputPending() ? POLLOUT : 0);
            pollfd wait{Simulator.pollDescriptor(), events, 0};
            poll(&wait, 1, kWakeMs);
            Simulator.service(platform::monotonicTickCount());
        }
    }
};

// Runs the event loop for ms, so the window's timer keeps its pace; QTest::qWait would sleep in
// 10 ms pieces and hold the timer back.
void runEventsFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the event loop until done() holds, looking every millisecond.
template <typename Done>
void runEventsUntil(Done done) {
    QEventLoop loop;
    QTimer look;
    look.setTimerType(Qt::PreciseTimer);
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    look.start(1);
    loop.exec();
}

TQuorinMetVarFrame* panelOf(TForm1& window, const char* name) {
    for (TQuorinMetVarFrame* panel : window.QuorinMetVarFrame) {
        if (panel->Variable != nullptr && panel->Variable->VarName == name)
            return panel;
    }
    return nullptr;
}

double percentile(const std::vector<double>& sorted, double p) {
    return sorted[static_cast<size_t>(p * static_cast<double>(sorted.size() - 1))];
}

}  // namespace

int main(int argc, char** argv) {
    const int presses = argc > 1 ? std::atoi(argv[1]) : kDefaultPresses;
    if (presses < 1) {
        std::fprintf(stderr, "usage: quorinmet_bench_enter [PRESSES]\n");
        return 2;
    }
    if (!qEnvironmentVariableIsSet("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QuorinMetApplication application(argc, argv);
    std::setlocale(LC_NUMERIC, "C");

    SimulatorThread simulator;
    Session session;
    Settings.ComPortNo = kPortNo;
    TForm1 window(session);
    window.show();
    runEventsUntil([&] { return simulator.lineCount() >= kLinesBeforeStart; });
    TQuorinMetVarFrame* panel = panelOf(window, "ISet");
    if (panel == nullptr) {
        std::fprintf(stderr, "no ISet panel in the shown group\n");
        return 1;
    }

    std::mt19937 random(1);
    std::uniform_int_distribution<int> pause(kMinPauseMs, kMaxPauseMs);
    std::vector<double> latencyMs;
    for (int i = 0; i < presses; ++i) {
        runEventsFor(pause(random));
        // Two values in turn, so every press is a change: 12.5 and 13.5 mA, raw 125 and 135.
        const bool odd = i % 2 != 0;
        QTest::mouseClick(panel->Edit1, Qt::LeftButton);
        panel->Edit1->selectAll();
        QTest::keyClicks(panel->Edit1, odd ? "13.5" : "12.5");
        const uint64_t pressedUs = platform::monotonicMicroseconds();
        QTest::keyClick(panel->Edit1, Qt::Key_Return);
        const std::string write = odd ? "ISet=135" : "ISet=125";
        uint64_t firstByteUs = 0;
        runEventsUntil([&] {
            firstByteUs = simulator.lineSince(write, pressedUs);
            return firstByteUs != 0 || platform::monotonicMicroseconds() - pressedUs > kGiveUpUs;
        });
        if (firstByteUs == 0) {
            std::fprintf(stderr, "press %d: %s never reached the instrument\n", i, write.c_str());
            return 1;
        }
        latencyMs.push_back(static_cast<double>(firstByteUs - pressedUs) / 1000.0);
    }
    window.close();

    std::sort(latencyMs.begin(), latencyMs.end());
    std::printf(
        "Enter to first byte at the instrument, %d presses (ms): min %.2f, median %.2f, "
        "90th percentile %.2f, max %.2f\n",
        presses, latencyMs.front(), percentile(latencyMs, 0.5), percentile(latencyMs, 0.9),
        latencyMs.back());
    return 0;
}
