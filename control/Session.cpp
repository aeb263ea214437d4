// The session: the program-wide records started afresh, the cycle, and the event stream.
#include "control/Session.h"

#include <stdexcept>
#include <utility>

#include "control/Controller.h"
#include "control/PlanRunner.h"
#include "control/SafeStop.h"
#include "link/LinkLines.h"
#include "link/OpenFailure.h"
#include "link/PortPath.h"
#include "link/PortUse.h"
#include "model/VariableTable.h"
#include "platform/LocalClock.h"
#include "platform/TickCount.h"
#include "process/HighLevelProcess.h"
#include "process/LowLevelProcess.h"
#include "process/ProcessNotice.h"
#include "process/ProcessStateNames.h"
#include "records/QuorinMetDevice.h"
#include "records/Settings.h"
#include "store/SettingsFile.h"

namespace {

// The link is looked at this often; its rates change once a second.
constexpr uint32_t kLinkLookMs = 250;

// Null means no session: set once the records are fresh and cleared last in the destructor. A
// non-null value makes a second construction throw.
Session* ActiveSession = nullptr;

// Every program-wide record as it is when the program starts.
void startRecordsAfresh() {
    // The controller first: it owns the port, and its window slots may point into a window.
    Controller = CQuorinMetController{};
    Commands = CQuorinMetCommands{};
    QuorinMetDevice = CQuorinMetDevice{};
    Variables = CQuorinMetVariables{};
    Settings = CQuorinMetSettings{};
    // Unbound from any settings file, its lock dropped (the lock makes the owner unassignable).
    QuorinMetVars.IniFile.reset();
    QuorinMetVars.Section.clear();
    QuorinMetVars.Lock.release();
    QuorinMetVars.Writable = true;
    LowLevelScratch = CLowLevelScratch{};
    HighLevelScratch = CHighLevelScratch{};
    ProcessNotice = CProcessNotice{};
    LinkLines = platform::Observers<LinkLine>{};
    // The function pointers from here down go back to the platform's own, so a clock or device
    // list substituted during one session does not carry over into the next.
    LineClock = &platform::monotonicMicroseconds;
    PortDeviceOverride.clear();
    ConsoleDevices = &activeConsoleDevices;
    RunEvents = platform::Observers<RunEvent>{};
    SafeStop = CSafeStop{};
    platform::TickSource = &platform::monotonicTickCount;
    platform::LocalNow = &platform::systemLocalNow;
}

}  // namespace

Session::Session()
    : Fresh([this] {
          // This runs in the initialiser of the first member, so a refused second session throws
          // before it has touched a record or built its recorder. Its destructor then never runs,
          // and the existing session keeps its records.
          if (ActiveSession != nullptr)
              throw std::logic_error("a session exists already");
          startRecordsAfresh();
          ActiveSession = this;
          return true;
      }()),
      Recorder([this](SessionEvent event) { fromRecorder(std::move(event)); }) {}

Session::~Session() {
    // The plan runner holds a reference to this session, so it goes while the session and the
    // records are still whole.
    Plans.reset();
    startRecordsAfresh();
    ActiveSession = nullptr;
}

Session* Session::active() {
    return ActiveSession;
}

CQuorinMetCommands& Session::commands() {
    return Commands;
}

FigureOptions& Session::figureOptions() {
    return Recorder.Figures;
}

PlanRunner& Session::planRunner() {
    if (!Plans)
        Plans = std::make_unique<PlanRunner>(*this);
    return *Plans;
}

void Session::startUp() {
    // Set before the start-up runs, so code called from it already sees started() as true.
    Started = true;
    StartUp();
}

void Session::showStartUp() {
    ShowStartUp();
}

void Session::tick() {
    Tick();
}

std::string Session::stopSafelyBeforeExit(RunEnd end, const std::string& detail,
                                          bool writeResultFile) {
    // The leading :: picks the free function; without it the method would call itself without end.
    return ::stopSafelyBeforeExit(end, detail, writeResultFile);
}

std::string Session::portOpenFailure() const {
    const CQuorinMetController& c = Controller;
    if (c.OpenPortNo != -1 && c.Port)
        return {};
    return c.Port ? openFailureText(c.Port->OpenFailure) : "the port was never opened";
}

uint64_t Session::portOpenedUs() const {
    return Controller.PortOpenedUs;
}

bool Session::instrumentAnswered() const {
    return QuorinMetDevice.RxCount > 0;
}

// Gives up at the first polled variable that lags, such as one with ChangeCount 5 and SyncCount 4.
// An empty table counts as in step.
bool Session::instrumentInStep() const {
    for (int32_t i = 0; i < QuorinMetDevice.Count; ++i) {
        const CQuorinMetDataItem& variable = *QuorinMetDevice.Items[i];
        if (!isPolled(variable))
            continue;
        if (variable.ChangeCount != variable.SyncCount)
            return false;
        // Matching counts alone prove no answer: a variable with both at 0 passes the test above,
        // so a high-priority one must also have been downloaded once.
        if ((variable.DwnlPriority & kPriorityHi) != 0 && variable.Downloads == 0)
            return false;
    }
    return true;
}

std::string Session::machinesDoing() const {
    std::string text = highStateName(QuorinMetDevice.HighState);
    // The separator goes in only when both machines have a name, so a single name stands alone and
    // two empty ones give "".
    if (const std::string low = lowStateName(QuorinMetDevice.LowState); !low.empty())
        text += (text.empty() ? "" : ", ") + low;
    return text;
}

int Session::subscribe(Subscriber subscriber) {
    // Ids start at 1 and are not reused. The handler is shared so that the copy deliver() iterates
    // keeps it alive even when it unsubscribes itself while running.
    Subscribers.push_back({++LastId, std::make_shared<Subscriber>(std::move(subscriber))});
    // The newcomer learns how the link is doing and every value at the next delivery.
    LinkTold.reset();
    LinkLooked = false;
    SeenChangeCounts.clear();
    return LastId;
}

void Session::unsubscribe(int id) {
    std::erase_if(Subscribers, [id](const Entry& entry) { return entry.Id == id; });
}

void Session::queue(SessionEvent event) {
    if (!Subscribers.empty())
        Queue.push_back(std::move(event));
}

void Session::tell(SessionEvent event) {
    queue(std::move(event));
}

// The forced look skips the 250 ms wait, so a link lost 100 ms after the last look is still queued
// ahead of RunEnded.
void Session::fromRecorder(SessionEvent event) {
    // The link's news that ended a run comes before the end.
    if (std::holds_alternative<RunEnded>(event))
        lookAtLink(true);
    queue(std::move(event));
}

void Session::publishNews() {
    // Events left over from subscribers that have gone are dropped here; otherwise the next
    // subscriber would receive them as stale news.
    if (Subscribers.empty()) {
        Queue.clear();
        return;
    }
    gatherNews();
    deliver();
}

void Session::publishCycleNews() {
    // Runs ahead of the subscriber test, so a plan moves on even with nobody listening, and what
    // it tells joins this cycle's delivery.
    if (Plans)
        Plans->advance();
    if (Subscribers.empty()) {
        Queue.clear();
        return;
    }
    gatherNews();
    const CQuorinMetDevice& device = QuorinMetDevice;
    CycleEnded cycle{platform::GetTickCount(), {}};
    cycle.Values.reserve(static_cast<size_t>(device.Count));
    for (int32_t i = 0; i < device.Count; ++i)
        cycle.Values.push_back(device.Items[i]->Value);
    // Queued after gatherNews(), so a view has this cycle's changes before the event that closes
    // it.
    queue(std::move(cycle));
    deliver();
}

void Session::gatherNews() {
    lookAtValues();
    lookAtLink(false);
    lookAtNotices();
}

void Session::deliver() {
    // A handler that ticks or commands queues more: the outer delivery takes it in turn.
    if (Delivering)
        return;
    Delivering = true;
    // Clears the flag on every way out, including a handler that throws; a flag left set would
    // make each later delivery return at once.
    struct DeliveryEnd {
        bool& Flag;
        ~DeliveryEnd() { Flag = false; }
    } deliveryEnd{Delivering};
    while (!Queue.empty()) {
        // Moved out before any handler runs: a handler that removes the last subscriber and then
        // ticks reaches Queue.clear(), which would destroy an event still in the queue.
        const SessionEvent event = std::move(Queue.front());
        Queue.pop_front();
        // Taken per event: a handler may unsubscribe itself or others.
        const std::vector<Entry> entries = Subscribers;
        for (const Entry& entry : entries) {
            // The copy still lists subscribers that an earlier handler removed during this event,
            // so each is checked against the live list. One added by a handler starts with the
            // next event.
            const bool subscribed =
                std::any_of(Subscribers.begin(), Subscribers.end(),
                            [&entry](const Entry& e) { return e.Id == entry.Id; });
            if (subscribed)
                (*entry.Handler)(event);
        }
    }
}

void Session::lookAtValues() {
    const CQuorinMetDevice& device = QuorinMetDevice;
    // A rebuilt table starts over: every variable is told.
    if (SeenChangeCounts.size() != static_cast<size_t>(device.Count))
        SeenChangeCounts.assign(static_cast<size_t>(device.Count), -1);
    ValuesChanged changed;
    for (int32_t i = 0; i < device.Count; ++i) {
        const CQuorinMetDataItem& item = *device.Items[i];
        // A reference, so the assignment below updates the stored count. The starting -1 differs
        // from a ChangeCount of 0, so a variable not yet assigned is told too. A count that went
        // from 3 to 5 gives one entry, with the latest value.
        int32_t& seen = SeenChangeCounts[static_cast<size_t>(i)];
        if (item.ChangeCount == seen)
            continue;
        seen = item.ChangeCount;
        changed.Values.push_back({i, item.VarName, item.Value});
    }
    if (!changed.Values.empty())
        queue(std::move(changed));
}

void Session::lookAtLink(bool now) {
    if (Subscribers.empty())
        return;
    const uint32_t nowMs = platform::GetTickCount();
    // Unsigned subtraction holds when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32 ms,
    // still too soon. LinkLooked lets the first look through whatever the tick count is.
    if (!now && LinkLooked && nowMs - LinkLookedAtMs < kLinkLookMs)
        return;
    LinkLooked = true;
    LinkLookedAtMs = nowMs;
    Health.sample(nowMs);
    const CQuorinMetController& c = Controller;
    LinkChanged link;
    link.State = Health.State;
    link.Seen = Health.Seen;
    link.Reason = Health.DownText;
    link.Restarts = Health.Restarts;
    link.SentPerSecond = Health.SentPerSecond;
    link.RepliesPerSecond = Health.RepliesPerSecond;
    link.Open = c.Port && c.Port->present() && !c.Port->Gone;
    link.PortNo = c.OpenPortNo;
    link.OpenedUs = c.PortOpenedUs;
    // An empty LinkTold equals nothing, so the look after a new subscription is told in any case.
    // OpenedUs is compared too, so a port closed and reopened between two looks is news even if
    // the state reads the same.
    if (LinkTold == link)
        return;
    LinkTold = link;
    queue(std::move(link));
}

void Session::lookAtNotices() {
    // The serial is compared, not the text, so the same words raised again are told again. Of
    // several notices between two looks only the last text is told.
    if (ProcessNotice.Serial != NoticeSeen) {
        NoticeSeen = ProcessNotice.Serial;
        queue(Notice{NoticeSource::Process, ProcessNotice.Text});
    }
    // An emptied Failure is remembered but not told, so the same failure coming back later counts
    // as new.
    if (SafeStop.Failure != SafeStopTold) {
        SafeStopTold = SafeStop.Failure;
        if (!SafeStopTold.empty())
            queue(Notice{NoticeSource::SafeStop, SafeStopTold});
    }
}

void publishSessionNews() {
    if (ActiveSession != nullptr)
        ActiveSession->publishCycleNews();
}
