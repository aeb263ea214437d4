// The polling engine: receiving lines, evaluating them and choosing what each run sends.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "link/LineProtocol.h"
#include "link/LinkLines.h"
#include "link/MemoryPort.h"
#include "link/PollDevice.h"
#include "model/VariableTable.h"
#include "platform/CNumeric.h"
#include "records/QuorinMetDevice.h"
#include "tests/link/PreviousRaw.h"

namespace {

// No poll bit at all: a variable with this priority is neither queried nor written, even with a
// change pending.
constexpr int32_t kNoPriority = 0;

// Goes by the view's length, so NUL bytes inside it are delivered too. The cast keeps bytes above
// 127 from turning negative on platforms where char is signed.
void feed(CQuorinMetDevice& device, std::string_view bytes) {
    for (const char c : bytes)
        receiveChar(device, static_cast<uint8_t>(c));
}

// Asks chooseMessage directly, with no port in between. Runs that send nothing stay in the result
// as empty strings, so an entry's position is its run number.
std::vector<std::string> runTicks(CQuorinMetDevice& device, int ticks) {
    std::vector<std::string> sent;
    for (int i = 0; i < ticks; ++i)
        sent.push_back(chooseMessage(device));
    return sent;
}

// An empty name stands for a run that sends nothing and stays empty; any other name becomes its
// query, so "A" gives "A?\r".
std::vector<std::string> queries(std::initializer_list<const char*> names) {
    std::vector<std::string> messages;
    for (const char* name : names)
        messages.push_back(name[0] == '\0' ? "" : name + std::string("?\r"));
    return messages;
}

// Equal counts mean no write is pending. Without this, the changes that building the table leaves
// behind would go out as writes before the first query, and replies to those variables would be
// ignored.
void markAllInStep(CQuorinMetDevice& device) {
    for (int32_t i = 0; i < device.Count; ++i)
        device.Items[i]->SyncCount = device.Items[i]->ChangeCount;
}

// A list of the test's own variables, all in step with the instrument when added.
class OwnList : public ::testing::Test {
protected:
    // The device works on these records themselves, which is why tests can change a record after
    // adding it and see the effect in the next run.
    std::array<CQuorinMetDataItem, kMaxItems> records;
    CQuorinMetDevice device;

    // Takes the next free record, using the device's count as the index before AddItem raises it.
    // Names must be chosen with care, since a name that ends another one matches that one's lines
    // as well.
    CQuorinMetDataItem& add(const std::string& name, int32_t priority, int32_t control = 1) {
        CQuorinMetDataItem& item = records[device.Count];
        item.Init(name, "", 0, "%0.0f", 0, priority, control);
        item.SetLimits("%0.0f", -1e6f, 1e6f, -1e6f, 1e6f, 0, 1, 0);
        // Init leaves the variable one change ahead, so without this line the first runs would
        // write it instead of polling.
        item.SyncCount = item.ChangeCount;
        return device.AddItem(item);
    }
};

// The default table, every variable in step unless a test changes one.
class DefaultList : public ::testing::Test {
protected:
    // BuildDefaultTable fills this device with the program-wide Variables, so a test reads and
    // changes the same objects through either of them.
    CQuorinMetDevice device;

    void SetUp() override {
        BuildDefaultTable(device);
        markAllInStep(device);
    }
};

// One input and what it must leave behind: lines finished, ISet's raw value, how many values ISet
// took over, and the bytes still waiting for a CR.
struct ReceiveCase {
    std::string_view bytes;
    int32_t rxCount;
    int32_t isetRaw;
    int32_t isetDownloads;
    int32_t rxLength;
};

// A value is taken only where the name is followed by an optional space and "=". "ISet 25" and
// "ISetMin =25" therefore leave ISet alone, while "ISet =abc" matches and counts as a download but
// keeps the old raw value, as there is no number to read.
TEST_F(DefaultList, ReceivedBytesBecomeLines) {
    using namespace std::string_view_literals;
    const ReceiveCase cases[] = {
        {"ISet =25\r"sv, 1, 25, 1, 0},
        {"ISet=25\r"sv, 1, 25, 1, 0},
        {"ISet = -7\r"sv, 1, -7, 1, 0},
        {"ISet 25\r"sv, 1, kPreviousRaw, 0, 0},
        {"ISet =abc\r"sv, 1, kPreviousRaw, 1, 0},
        {"ISet?\r"sv, 1, kPreviousRaw, 0, 0},
        {"ISetMin =25\r"sv, 1, kPreviousRaw, 0, 0},
        {"\r"sv, 1, kPreviousRaw, 0, 0},
        {"\r\r\r"sv, 3, kPreviousRaw, 0, 0},
        // No CR yet: the line waits in RxLine; an LF does not end it.
        {"ISet =25"sv, 0, kPreviousRaw, 0, 8},
        {"ISet =25\n"sv, 0, kPreviousRaw, 0, 9},
        // CR LF: the LF starts the next line, which still matches.
        {"ISet =25\r\n"sv, 1, 25, 1, 1},
        {"VSat =1\r\nISet =26\r"sv, 2, 26, 1, 0},
        // The line's text ends at its first NUL byte.
        {"\0ISet =25\r"sv, 1, kPreviousRaw, 0, 0},
    };
    for (const ReceiveCase& c : cases) {
        // Rebuilding for each case clears the line count and any unfinished line. Otherwise the 8
        // bytes left by "ISet =25" would be put in front of the next case's input.
        BuildDefaultTable(device);
        markAllInStep(device);
        CQuorinMetDataItem& iset = Variables.ISet;
        // 99 occurs in none of the inputs, so finding it afterwards proves that the line did not
        // set the variable.
        iset.ValueRaw = kPreviousRaw;
        // Downloads is compared as a difference, so the test does not depend on the count the
        // variable starts with.
        const int32_t downloads = iset.Downloads;
        feed(device, c.bytes);
        const std::string shown(c.bytes);
        EXPECT_EQ(device.RxCount, c.rxCount) << shown;
        EXPECT_EQ(iset.ValueRaw, c.isetRaw) << shown;
        EXPECT_EQ(iset.Downloads - downloads, c.isetDownloads) << shown;
        EXPECT_EQ(device.RxLength, c.rxLength) << shown;
        // A match leaves the variable in step, so its own new value is not written back.
        EXPECT_EQ(iset.SyncCount, iset.ChangeCount) << shown;
    }
}

// Raw 125 becomes 12.5, as ISet is sent with one decimal place folded into an integer. Taking it
// over counts as a change, and SyncCount has to follow; if it did not, the next run would send
// "ISet=125\r" back instead of the first query.
TEST_F(DefaultList, MatchedLineTakesTheScaledValueOver) {
    const int32_t changes = Variables.ISet.ChangeCount;
    feed(device, "ISet =125\r");
    EXPECT_EQ(Variables.ISet.Value, 12.5f);
    EXPECT_EQ(Variables.ISet.ChangeCount, changes + 1);
    EXPECT_EQ(Variables.ISet.SyncCount, Variables.ISet.ChangeCount);
    EXPECT_EQ(chooseMessage(device), "HVSet?\r");
}

// The unfinished "ISe" stays in the device between calls, so a reply may be split at any byte,
// even inside the name.
TEST_F(DefaultList, LineMaySpanRuns) {
    feed(device, "ISe");
    EXPECT_EQ(device.RxCount, 0);
    EXPECT_EQ(device.RxLength, 3);
    feed(device, "t =3\r");
    EXPECT_EQ(device.RxCount, 1);
    EXPECT_EQ(Variables.ISet.ValueRaw, 3);
}

// The first line has 7 + 1200 characters, of which 1000 are kept. The number is still read as 5
// because reading stops at the first x. The CR ends the line even when the buffer is full, and
// RxLine stays NUL-terminated at its full length.
TEST_F(DefaultList, LongLineIsCutAt1000AndStillEvaluated) {
    feed(device, "ISet =5" + std::string(1200, 'x') + "\r");
    EXPECT_EQ(device.RxCount, 1);
    EXPECT_EQ(Variables.ISet.ValueRaw, 5);
    EXPECT_EQ(std::strlen(device.RxLine), static_cast<size_t>(kRxLineLength));

    // A name beyond the first 1000 characters is dropped with them.
    feed(device, std::string(kRxLineLength, 'x') + "ISet =6\r");
    EXPECT_EQ(device.RxCount, 2);
    EXPECT_EQ(Variables.ISet.ValueRaw, 5);

    // The next line starts empty again.
    feed(device, "ISet =7\r");
    EXPECT_EQ(Variables.ISet.ValueRaw, 7);
}

// SetValue puts ChangeCount ahead of SyncCount, and until the write has gone out a reply may not
// overwrite the new value. The line is still counted in RxCount, and the next run sends 12.5 as
// raw 125.
TEST_F(DefaultList, VariableWithPendingWriteIgnoresReplies) {
    CQuorinMetDataItem& iset = Variables.ISet;
    iset.SetValue(12.5f);
    const int32_t downloads = iset.Downloads;
    feed(device, "ISet =25\r");
    EXPECT_EQ(iset.Value, 12.5f);
    EXPECT_EQ(iset.Downloads, downloads);
    EXPECT_EQ(device.RxCount, 1);
    EXPECT_EQ(chooseMessage(device), "ISet=125\r");
}

TEST_F(DefaultList, VariableWithoutPollBitsNeverTakesValues) {
    // ISetMin is never queried; Init leaves it a change ahead for good.
    const float isetMin = Variables.ISetMin.Value;
    feed(device, "ISetMin =25\r");
    EXPECT_EQ(Variables.ISetMin.Value, isetMin);
    // ISet is the start of the name in the line, but "Min" follows it where "=" would have to be,
    // so it keeps its default of raw 25, which is 2.5.
    EXPECT_EQ(Variables.ISet.Value, 2.5f);
}

// A name is looked for anywhere in the line, not just at its start, so "Time =500" is also found
// inside "LoopQueryTime =500". Each variable decides for itself whether it accepts the value,
// which is why a pending write protects Time but not LoopQueryTime.
TEST_F(DefaultList, NameAtTheEndOfAnotherNameSetsBoth) {
    feed(device, "LoopQueryTime =500\r");
    EXPECT_EQ(Variables.LoopQueryTime.ValueRaw, 500);
    EXPECT_EQ(Variables.Time.ValueRaw, 500);
    EXPECT_EQ(Variables.Time.Value, Variables.LoopQueryTime.Value);

    // With its own write pending, Time keeps its value.
    Variables.Time.SetValue(1);
    feed(device, "LoopQueryTime =700\r");
    EXPECT_EQ(Variables.LoopQueryTime.ValueRaw, 700);
    // SetValue changes Value but not ValueRaw, so the raw value is still the 500 of the last
    // accepted line.
    EXPECT_EQ(Variables.Time.ValueRaw, 500);
    EXPECT_EQ(Variables.Time.Value, 1.0f);
}

// Only lines that set a variable lower the count, here from 8 to 0 in eight steps. At zero it
// stays there, and the ninth value is still taken over as usual.
TEST_F(DefaultList, PendingValuesCountsMatchesDownToZero) {
    device.PendingValues = 8;
    const char* lines[] = {"HVSet =1\r", "ISense =2\r", "VSense =3\r", "VSat =4\r",
                           "IAc =5\r",   "VAc =6\r",    "RDc =7\r",    "RAc =8\r"};
    int32_t left = 8;
    for (const char* line : lines) {
        feed(device, "nothing here\r");
        EXPECT_EQ(device.PendingValues, left) << "a line that matches nothing";
        feed(device, line);
        EXPECT_EQ(device.PendingValues, --left) << line;
    }
    feed(device, "PLoad =9\r");
    EXPECT_EQ(device.PendingValues, 0);
    EXPECT_EQ(Variables.PLoad.ValueRaw, 9);
}

// LoopQueryTime and Time both match, so the line counts twice: 3 becomes 1. The second line would
// take 1 to -1, but the count stops at 0.
TEST_F(DefaultList, PendingValuesCountsEveryVariableALineSets) {
    device.PendingValues = 3;
    feed(device, "LoopQueryTime =1\r");
    EXPECT_EQ(device.PendingValues, 1);
    feed(device, "LoopQueryTime =2\r");
    EXPECT_EQ(device.PendingValues, 0);

    // A negative count is not counted further down but set to 0.
    device.PendingValues = -3;
    feed(device, "VSat =1\r");
    EXPECT_EQ(device.PendingValues, 0);
}

// A round is eleven HI queries and one LO query, so 12 runs. There are ten LO variables; the
// eleventh round shows the LO walk starting over at HVConEna, after 12 * 11 = 132 counted queries.
TEST_F(DefaultList, PollOrderRunsHiPassesWithOneLoVariableEach) {
    const std::vector<std::string> hiPass = queries(
        {"HVSet", "ISense", "VSense", "VSat", "IAc", "VAc", "RDc", "RAc", "PLoad", "PSat", "Time"});
    const char* loOrder[] = {"HVConEna",  "ISet",          "IAcSet",  "GenFreq",
                             "DemodFreq", "DemodBW",       "VSGnd",   "VFB2",
                             "LoopQuery", "LoopQueryTime", "HVConEna"};
    for (const char* lo : loOrder) {
        std::vector<std::string> expected = hiPass;
        expected.push_back(std::string(lo) + "?\r");
        EXPECT_EQ(runTicks(device, 12), expected) << lo;
        // Between the end of one HI pass and the first query of the next.
        EXPECT_EQ(device.HiCursor, 0);
    }
    EXPECT_EQ(device.TxCount, 12 * 11);
}

TEST_F(DefaultList, StartUpWritesGoFirstLowestIndexFirst) {
    // Building the table again undoes the marking done in SetUp and leaves every variable with a
    // change to write.
    BuildDefaultTable(device);
    std::array<int32_t, kDefaultVariableCount> uploads{};
    for (int32_t i = 0; i < device.Count; ++i)
        uploads[i] = device.Items[i]->Uploads;

    // Every variable with a poll bit, one per run; Control 0 ones are only marked.
    const std::vector<std::string> expected = {"HVConEna=1\r",
                                               "HVSet=0\r",
                                               "ISet=25\r",
                                               "IAcSet=25\r",
                                               "GenFreq=25\r",
                                               "DemodFreq=25\r",
                                               "DemodBW=350\r",
                                               "",
                                               "",
                                               "",
                                               "",
                                               "",
                                               "",
                                               "",
                                               "",
                                               "",
                                               "",
                                               "",
                                               "",
                                               "LoopQuery=0\r",
                                               "LoopQueryTime=0\r"};
    // The 21 entries are the eleven HI and ten LO variables in index order. Nine have text to
    // send; the other twelve use up a run each without sending.
    EXPECT_EQ(runTicks(device, static_cast<int>(expected.size())), expected);
    // TxCount counts the runs that dealt with a write, including the twelve that had no text.
    EXPECT_EQ(device.TxCount, static_cast<int32_t>(expected.size()));
    // Writes are picked by a search of their own and leave both cursors alone, so polling then
    // begins at the start of the list.
    EXPECT_EQ(device.HiCursor, 0);
    EXPECT_EQ(device.LoCursor, 0);

    for (int32_t i = 0; i < device.Count; ++i) {
        const CQuorinMetDataItem& item = *device.Items[i];
        const bool polled = (item.DwnlPriority & (kPriorityHi | kPriorityLo)) != 0;
        // Uploads rises by one only where a write had text; a Control 0 variable is brought into
        // step without counting an upload.
        EXPECT_EQ(item.Uploads - uploads[i], polled && item.Control != 0 ? 1 : 0) << item.VarName;
        // A variable with no poll bit is passed over by the search for writes and so stays a
        // change ahead.
        EXPECT_EQ(item.SyncCount == item.ChangeCount, polled) << item.VarName;
    }
    EXPECT_EQ(chooseMessage(device), "HVSet?\r");
}

// Control alone decides whether a write has text. With 0, HVSet still takes its turn between
// HVConEna and ISet, is brought into step and counts in TxCount, but gives an empty message and no
// upload.
TEST_F(DefaultList, StartUpWriteOfHVSetWithControlZeroIsOnlyMarked) {
    BuildDefaultTable(device);
    Variables.HVSet.Control = 0;
    const int32_t uploads = Variables.HVSet.Uploads;
    EXPECT_EQ(runTicks(device, 3), (std::vector<std::string>{"HVConEna=1\r", "", "ISet=25\r"}));
    EXPECT_EQ(Variables.HVSet.Uploads, uploads);
    EXPECT_EQ(Variables.HVSet.SyncCount, Variables.HVSet.ChangeCount);
    EXPECT_EQ(device.TxCount, 3);
}

// HI variables are 0 and 5, LO variables 2 and 7. Each pass over V0 and V5 is followed by one LO
// variable, so V2 and V7 take turns and three rounds fill nine runs.
TEST_F(OwnList, TenVariableExample) {
    const int32_t priorities[] = {kPriorityHi, 0, kPriorityLo, 0, 0,
                                  kPriorityHi, 0, kPriorityLo, 0, 0};
    for (int i = 0; i < 10; ++i)
        add("V" + std::to_string(i), priorities[i]);
    EXPECT_EQ(runTicks(device, 9), queries({"V0", "V5", "V2", "V0", "V5", "V7", "V0", "V5", "V2"}));
    EXPECT_EQ(device.TxCount, 9);
}

// With no HI variable, one run is spent finding that the HI walk has reached the end; it sends
// nothing and leaves the cursor at Count. The next run sends a LO query and starts the HI walk
// again. Of the eight runs, four send, and only those are counted.
TEST_F(OwnList, LoOnlyListSendsEverySecondRun) {
    add("A", kPriorityLo);
    add("B", kPriorityLo);
    add("C", kPriorityLo | kPriorityInit);
    EXPECT_EQ(chooseMessage(device), "");
    EXPECT_EQ(device.HiCursor, device.Count);
    EXPECT_EQ(runTicks(device, 7), queries({"A", "", "B", "", "C", "", "A"}));
    EXPECT_EQ(device.TxCount, 4);
}

// Covers the empty list first, then a list whose variables have no poll bit. kPriorityInit alone
// is not one, and the change made to A is never written, so the search for writes must not hold up
// the walk on it.
TEST_F(OwnList, NothingToPollSendsNothing) {
    EXPECT_EQ(chooseMessage(device), "");
    add("A", kNoPriority);
    add("B", kPriorityInit);
    records[0].SetValue(5);
    EXPECT_EQ(runTicks(device, 3), queries({"", "", ""}));
    EXPECT_EQ(device.TxCount, 0);
    EXPECT_EQ(records[0].Uploads, 0);
}

// The write takes precedence over the query of A and uses the run although nothing is sent.
// TxCount rises, Uploads does not, and A is queried one run later.
TEST_F(OwnList, ControlZeroWriteSendsNothingButCounts) {
    add("A", kPriorityHi);
    CQuorinMetDataItem& b = add("B", kPriorityLo, 0);
    b.SetValue(4);
    EXPECT_EQ(chooseMessage(device), "");
    EXPECT_EQ(b.SyncCount, b.ChangeCount);
    EXPECT_EQ(b.Uploads, 0);
    EXPECT_EQ(device.TxCount, 1);
    EXPECT_EQ(device.HiCursor, 0);
    EXPECT_EQ(chooseMessage(device), "A?\r");
}

// After A's query the HI walk stands at B. The write of B uses a run without moving it, so B is
// still queried next and no variable is skipped.
TEST_F(OwnList, WriteLeavesTheCursorsWherePollingStopped) {
    add("A", kPriorityHi);
    CQuorinMetDataItem& b = add("B", kPriorityHi);
    add("C", kPriorityHi);
    EXPECT_EQ(chooseMessage(device), "A?\r");
    b.SetValue(-7);
    EXPECT_EQ(chooseMessage(device), "B=-7\r");
    EXPECT_EQ(b.Uploads, 1);
    EXPECT_EQ(device.TxCount, 2);
    EXPECT_EQ(runTicks(device, 3), queries({"B", "C", "A"}));
}

// Index order decides, not the order of the changes: A goes first although B was set before it.
// Two changes to A give a single write with the latest value, as the write brings SyncCount up to
// ChangeCount in one go.
TEST_F(OwnList, LowestIndexWriteGoesFirst) {
    CQuorinMetDataItem& a = add("A", kPriorityHi);
    CQuorinMetDataItem& b = add("B", kPriorityLo);
    b.SetValue(2);
    a.SetValue(1);
    a.SetValue(3);
    EXPECT_EQ(runTicks(device, 3), (std::vector<std::string>{"A=3\r", "B=2\r", "A?\r"}));
    EXPECT_EQ(a.Uploads, 1);
}

// A run looks for pending writes first, then for this request, and only then polls. The flag must
// survive the runs taken by writes and is cleared when the request is chosen. The request neither
// counts in TxCount nor moves a cursor.
TEST_F(OwnList, MeasDataRequestWaitsForPendingWrites) {
    CQuorinMetDataItem& a = add("A", kPriorityHi);
    CQuorinMetDataItem& b = add("B", kPriorityLo);
    a.SetValue(1);
    b.SetValue(2);
    device.MeasDataRequest = 1;
    EXPECT_EQ(chooseMessage(device), "A=1\r");
    EXPECT_EQ(device.MeasDataRequest, 1);
    EXPECT_EQ(chooseMessage(device), "B=2\r");
    EXPECT_EQ(chooseMessage(device), kMeasDataRequest);
    EXPECT_EQ(device.MeasDataRequest, 0);
    EXPECT_EQ(device.TxCount, 2);
    EXPECT_EQ(device.HiCursor, 0);
    EXPECT_EQ(chooseMessage(device), "A?\r");
    EXPECT_EQ(device.TxCount, 3);
}

// A non-zero TransientPoints holds back queries, while writes and the measurement data request
// still go out. The cursor stays at 1 meanwhile, so polling goes on with B afterwards instead of
// starting again at A.
TEST_F(OwnList, SuspensionStopsQueriesOnly) {
    add("A", kPriorityHi);
    CQuorinMetDataItem& b = add("B", kPriorityHi);
    add("C", kPriorityLo);
    EXPECT_EQ(chooseMessage(device), "A?\r");
    device.TransientPoints = 5;
    EXPECT_EQ(runTicks(device, 3), queries({"", "", ""}));
    EXPECT_EQ(device.TxCount, 1);
    EXPECT_EQ(device.HiCursor, 1);

    b.SetValue(9);
    EXPECT_EQ(chooseMessage(device), "B=9\r");
    device.MeasDataRequest = 1;
    EXPECT_EQ(chooseMessage(device), kMeasDataRequest);
    EXPECT_EQ(chooseMessage(device), "");
    EXPECT_EQ(device.TxCount, 2);

    device.TransientPoints = 0;
    EXPECT_EQ(runTicks(device, 3), queries({"B", "C", "A"}));
}

// The sign of the wrapped difference ChangeCount - SyncCount decides: for A it is INT32_MIN -
// INT32_MAX = 1, a pending write; for B it is -1, so nothing to write. A plain greater-than would
// get both the wrong way round. Replies are accepted only at a difference of exactly 0, so B
// ignores its line.
TEST_F(OwnList, ChangeCountsCompareAcrossTheirWrap) {
    CQuorinMetDataItem& a = add("A", kPriorityHi);
    CQuorinMetDataItem& b = add("B", kPriorityHi);
    // One change past the wrap: a write is pending.
    a.SyncCount = INT32_MAX;
    a.ChangeCount = INT32_MIN;
    // SyncCount ahead of ChangeCount: neither a write nor in step for replies.
    b.SyncCount = INT32_MIN;
    b.ChangeCount = INT32_MAX;
    EXPECT_EQ(chooseMessage(device), "A=0\r");
    EXPECT_EQ(a.SyncCount, INT32_MIN);
    EXPECT_EQ(runTicks(device, 2), queries({"A", "B"}));
    feed(device, "B =4\r");
    EXPECT_EQ(b.ValueRaw, 0);
    EXPECT_EQ(b.Downloads, 0);
}

// Both counters go from the largest to the smallest value. A plain signed increment would be
// undefined there, so the count has to be raised in a way that is allowed to wrap. The lone CR
// serves as a received line.
TEST_F(OwnList, LinkCountersWrapWithoutFault) {
    add("A", kPriorityHi);
    device.TxCount = INT32_MAX;
    device.RxCount = INT32_MAX;
    EXPECT_EQ(chooseMessage(device), "A?\r");
    feed(device, "\r");
    EXPECT_EQ(device.TxCount, INT32_MIN);
    EXPECT_EQ(device.RxCount, INT32_MIN);
}

// A HI cursor beyond the list counts as a finished pass, so the first run goes straight to the LO
// variables. A LO cursor beyond the list begins again at index 0 and finds B, after which the
// normal alternation follows.
TEST_F(OwnList, CursorsOutsideAShrunkListRestartTheirWalk) {
    add("A", kPriorityHi);
    add("B", kPriorityLo);
    device.HiCursor = 30;
    device.LoCursor = 17;
    EXPECT_EQ(runTicks(device, 3), queries({"B", "A", "B"}));
}

// Without a port, a run still chooses a message and updates the counts as if it had been sent. The
// first run takes the start-up write of HVConEna, so the request waits; once everything is in
// step, the second run clears it without counting it.
TEST_F(DefaultList, AbsentPortStillKeepsTheBooks) {
    BuildDefaultTable(device);
    MemoryPort port;
    ASSERT_FALSE(port.present());
    const int32_t uploads = Variables.HVConEna.Uploads;
    device.MeasDataRequest = 1;
    pollDevice(device, port);
    EXPECT_EQ(Variables.HVConEna.SyncCount, Variables.HVConEna.ChangeCount);
    EXPECT_EQ(Variables.HVConEna.Uploads, uploads + 1);
    EXPECT_EQ(device.TxCount, 1);
    EXPECT_EQ(device.RxCount, 0);
    EXPECT_EQ(device.MeasDataRequest, 1);
    markAllInStep(device);
    pollDevice(device, port);
    EXPECT_EQ(device.MeasDataRequest, 0);
    EXPECT_EQ(device.TxCount, 1);
}

// ---- pollDevice on the in-memory port ----

// The test plays the instrument on an in-memory port with the 16550 timing: a message of n
// bytes takes n times 100 us (a character time, then the 50 us drain step with its slack).
class MemoryLink : public ::testing::Test {
protected:
    // The clock and the timing must be declared before the port, since members are initialised in
    // this order and the port is built from both.
    ModelClock clock;
    Uart16550Timing timing;
    MemoryPort port{clock, timing};
    CQuorinMetDevice device;

    // The start-up writes are left pending here, so a test that wants to see queries calls
    // markAllInStep first.
    void SetUp() override { BuildDefaultTable(device); }
};

TEST_F(MemoryLink, StartUpWritesGoOutOnePerRun) {
    pollDevice(device, port);
    EXPECT_EQ(port.takeSent(), "HVConEna=1\r");
    pollDevice(device, port);
    EXPECT_EQ(port.takeSent(), "HVSet=0\r");
    EXPECT_EQ(device.TxCount, 2);
}

// Received bytes are evaluated before the run chooses its message. All three lines count, the
// second despite its leading LF, but GenFreq refuses the 25 because its own change to 30 is still
// unsent. That write goes out in the same run, and the first query follows in the next.
TEST_F(MemoryLink, RepliesAreTakenInBeforeTheRunSends) {
    markAllInStep(device);
    port.instrumentSends("ISet =125\r\nISense =7\r");
    // GenFreq's reply arrives while a write of it is pending: the write wins.
    Variables.GenFreq.SetValue(30);
    port.instrumentSends("GenFreq =25\r");
    pollDevice(device, port);
    EXPECT_EQ(device.RxCount, 3);
    EXPECT_EQ(Variables.ISet.Value, 12.5f);
    EXPECT_EQ(Variables.ISense.ValueRaw, 7);
    EXPECT_EQ(Variables.GenFreq.Value, 30.0f);
    EXPECT_EQ(port.takeSent(), "GenFreq=30\r");
    pollDevice(device, port);
    EXPECT_EQ(port.takeSent(), "HVSet?\r");
}

// A run reads until the port has nothing more, not one line per run. All twenty lines are
// evaluated in order, so the last value, 1019, remains, and the run still sends its own query
// afterwards.
TEST_F(MemoryLink, OneRunTakesInEverythingWaiting) {
    markAllInStep(device);
    std::string lines;
    for (int i = 0; i < 20; ++i)
        lines += "VSense =" + platform::integerText(1000 + i) + "\r";
    port.instrumentSends(lines);
    pollDevice(device, port);
    EXPECT_EQ(port.waiting(), 0u);
    EXPECT_EQ(device.RxCount, 20);
    EXPECT_EQ(Variables.VSense.ValueRaw, 1019);
    EXPECT_EQ(port.takeSent(), "HVSet?\r");
}

TEST_F(MemoryLink, LineCompletedInALaterRun) {
    markAllInStep(device);
    // Suspends the queries, so that the two runs only receive.
    device.TransientPoints = 1;
    port.instrumentSends("ISet =1");
    pollDevice(device, port);
    EXPECT_EQ(device.RxCount, 0);
    port.instrumentSends("25\r");
    pollDevice(device, port);
    EXPECT_EQ(device.RxCount, 1);
    EXPECT_EQ(Variables.ISet.ValueRaw, 125);
    // The suspended runs sent nothing: the first query is the next thing on the line.
    EXPECT_EQ(port.takeSent(), "");
    device.TransientPoints = 0;
    pollDevice(device, port);
    EXPECT_EQ(port.takeSent(), "HVSet?\r");
}

// The request goes out although queries are suspended. The second run finds the request cleared
// and sends nothing; only after the suspension ends does the third run send the first query, which
// is also the first message counted.
TEST_F(MemoryLink, MeasurementDataRequestGoesOutUncounted) {
    markAllInStep(device);
    device.MeasDataRequest = 1;
    device.TransientPoints = 100;
    pollDevice(device, port);
    EXPECT_EQ(port.takeSent(), "MeasData?\r");
    EXPECT_EQ(device.TxCount, 0);
    pollDevice(device, port);
    device.TransientPoints = 0;
    pollDevice(device, port);
    EXPECT_EQ(port.takeSent(), "HVSet?\r");
    EXPECT_EQ(device.TxCount, 1);
}

TEST_F(MemoryLink, EachByteWaitsUntilItHasLeft) {
    markAllInStep(device);
    pollDevice(device, port);
    // Seven bytes of "HVSet?\r", each a character time (86.8 us) on the wire and found gone at
    // the next drain check, 100 us after the write.
    EXPECT_EQ(clock.now(), std::chrono::microseconds(700));
    // The last byte is written at 600 us and leaves the wire 86.8 us later, shortly before the
    // drain check at 700 us notices it.
    EXPECT_EQ(timing.lineIdleAt(), std::chrono::microseconds(600) + kCharacterTime);
}

// ---- the lines announced to LinkLines ----

ModelClock* StampClock = nullptr;
// Takes no arguments, as LineClock calls it, and so reaches the test's clock through StampClock.
// That pointer must be set before the first stamp is taken, since it is not checked here.
uint64_t stampClockUs() {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(StampClock->now()).count());
}

// Holds its own copy of the text, so a line can be compared after the callback that reported it
// has returned. The defaulted comparison covers all four fields, so a wrong time or cut mark fails
// a test just as wrong text does.
struct SeenLine {
    LineDirection Direction;
    uint64_t Us;
    std::string Text;
    bool Cut = false;

    bool operator==(const SeenLine&) const = default;
};

// Lets a failed comparison print the lines readably instead of as raw bytes.
std::ostream& operator<<(std::ostream& out, const SeenLine& line) {
    return out << (line.Direction == LineDirection::Sent ? "sent " : "received ") << line.Us
               << " \"" << line.Text << "\"" << (line.Cut ? " cut" : "");
}

constexpr auto kSent = LineDirection::Sent;
constexpr auto kReceived = LineDirection::Received;
constexpr uint64_t kTickUs = 20000;

// There is one entry in arriving per run; an empty string is a run in which nothing arrives.
struct LinesCase {
    const char* name;
    std::vector<std::string> arriving;  // what the instrument sends before each run
    std::vector<SeenLine> expected;
};

std::string repeated(char c, int count) {
    return std::string(static_cast<size_t>(count), c);
}

// Runs start every 20 ms; a received line is stamped when its run reads its CR, a sent one when
// its last byte has left (100 us a byte on the 16550).
const LinesCase kLinesCases[] = {
    {"a reply, then the run's query",
     {"ISet =125\r"},
     {{kReceived, 0, "ISet =125"}, {kSent, 700, "HVSet?"}}},
    {"CR LF: the LF starts the next line",
     {"VSat =1\r\nISet =26\r", ""},
     {{kReceived, 0, "VSat =1"},
      {kReceived, 0, "\nISet =26"},
      {kSent, 700, "HVSet?"},
      {kSent, kTickUs + 800, "ISense?"}}},
    {"a line across two runs is announced once, when its CR arrives",
     {"ISe", "t =3\r"},
     {{kSent, 700, "HVSet?"}, {kReceived, kTickUs, "ISet =3"}, {kSent, kTickUs + 800, "ISense?"}}},
    {"empty lines and a NUL are passed on as received",
     {std::string("\r\0ISet =25\r", 11)},
     {{kReceived, 0, ""}, {kReceived, 0, std::string("\0ISet =25", 9)}, {kSent, 700, "HVSet?"}}},
    {"a line of exactly 1000 characters is whole",
     {repeated('x', kRxLineLength) + "\r"},
     {{kReceived, 0, repeated('x', kRxLineLength)}, {kSent, 700, "HVSet?"}}},
    {"a longer line is cut at 1000, the next one is whole again",
     {repeated('x', kRxLineLength + 1) + "\rISet =7\r"},
     {{kReceived, 0, repeated('x', kRxLineLength), true},
      {kReceived, 0, "ISet =7"},
      {kSent, 700, "HVSet?"}}},
};

// Adds a watcher and the model clock's time stamps to MemoryLink. Everything is in step at the
// start, so the lines sent are plain queries.
class LinkLinesTest : public MemoryLink, public ::testing::WithParamInterface<LinesCase> {
protected:
    std::vector<SeenLine> seen;

    // The line clock and the watchers go back to the program's own with the program-wide state.
    void SetUp() override {
        MemoryLink::SetUp();
        markAllInStep(device);
        StampClock = &clock;
        LineClock = &stampClockUs;
        // The watcher writes into this fixture through the captured pointer, so it must not be
        // called once the test is over.
        LinkLines.Add([this](const LinkLine& line) {
            seen.push_back({line.Direction, line.MonotonicUs, std::string(line.Text), line.Cut});
        });
    }
    // The clock is a member of the fixture and goes away with it, so the pointer must not outlast
    // the test.
    void TearDown() override { StampClock = nullptr; }
};

TEST_P(LinkLinesTest, AnnouncesEveryLineWithItsTime) {
    const LinesCase& c = GetParam();
    for (size_t run = 0; run < c.arriving.size(); ++run) {
        // Moves the clock on to the start of the run. After a first run that ended at 700 us this
        // adds 19300 us, so the 8 bytes of "ISense?\r" end at 20800 us. A run must take less than
        // a tick, or the clock would have to go back.
        clock.advance(std::chrono::microseconds(run * kTickUs) - clock.now());
        port.instrumentSends(c.arriving[run]);
        pollDevice(device, port);
    }
    EXPECT_EQ(seen, c.expected);
}

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const LinesCase& c, std::ostream* os) {
    *os << c.name;
}

INSTANTIATE_TEST_SUITE_P(Sequences, LinkLinesTest, ::testing::ValuesIn(kLinesCases));

// Shares the fixture of the parameterised test but has no parameter, so GetParam must not be
// called here. Both runs count in TxCount, the first for the marked write and the second for a
// query the absent port does not send, yet neither may be announced.
TEST_F(LinkLinesTest, NothingSentNothingAnnounced) {
    // A write of a Control 0 variable is only marked delivered; an absent port sends nothing.
    Variables.VSense.SetValue(3);
    pollDevice(device, port);
    EXPECT_EQ(port.takeSent(), "");
    MemoryPort absent;
    absent.instrumentSends("ISet =1\r");
    pollDevice(device, absent);
    EXPECT_EQ(device.TxCount, 2);
    EXPECT_EQ(seen, std::vector<SeenLine>{});
}

// The first run leaves 1005 characters without a CR, so the waiting line is already cut. Building
// the table discards it, and the cut mark has to go too, or the short line that follows would be
// announced as cut.
TEST_F(LinkLinesTest, ACutLineDiscardedByANewTableLeavesNoMark) {
    port.instrumentSends(repeated('x', kRxLineLength + 5));
    device.TransientPoints = 1;
    pollDevice(device, port);
    BuildDefaultTable(device);
    markAllInStep(device);
    // Holds back the query again, so that the received line is the only one announced.
    device.TransientPoints = 1;
    port.instrumentSends("ISet =1\r");
    pollDevice(device, port);
    EXPECT_EQ(seen, (std::vector<SeenLine>{{kReceived, 0, "ISet =1"}}));
}

// With no watcher, neither receiving a whole line, receiving a cut one nor sending the query may
// ask for the time; the replaced clock fails the test if it is called.
TEST_F(MemoryLink, NobodyWatchingReadsNoClock) {
    ASSERT_TRUE(LinkLines.Empty());
    LineClock = []() -> uint64_t {
        ADD_FAILURE() << "clock read with nobody watching";
        return 0;
    };
    markAllInStep(device);
    port.instrumentSends("ISet =1\r" + repeated('x', kRxLineLength + 1) + "\r");
    pollDevice(device, port);
    EXPECT_EQ(device.RxCount, 2);
}

}  // namespace
