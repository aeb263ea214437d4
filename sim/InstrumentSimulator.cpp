// The simulated instrument: answers, measurement stream, heater time and faults.
#include "sim/InstrumentSimulator.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "platform/CNumeric.h"
#include "platform/TickCount.h"
#include "platform/WrapDifference.h"
#include "sim/InstrumentCommand.h"

namespace {

using V = CQuorinMetVariables;

// A variable the instrument measures; all others hold what was last written to them.
struct ReadBack {
    CQuorinMetDataItem V::*Record;
    double Measurement::*Field;
};

// HVSet is written by the host while automatic supply control is off and reports the supply's
// actual set point either way.
const ReadBack kReadBacks[] = {
    {&V::HVSet, &Measurement::HVSet},   {&V::ISense, &Measurement::ISense},
    {&V::VSense, &Measurement::VSense}, {&V::VSat, &Measurement::VSat},
    {&V::VSGnd, &Measurement::VSGnd},   {&V::VFB2, &Measurement::VFB2},
    {&V::IAc, &Measurement::IAc},       {&V::VAc, &Measurement::VAc},
    {&V::RDc, &Measurement::RDc},       {&V::RAc, &Measurement::RAc},
    {&V::PLoad, &Measurement::PLoad},   {&V::PSat, &Measurement::PSat},
    {&V::Time, &Measurement::Time},
};

// A received line longer than this is answered as unknown.
constexpr size_t kMaxCommandLength = 256;
// Output beyond this, which nobody reads, is dropped as a real line would lose it.
constexpr size_t kMaxPendingOutput = 64 * 1024;
constexpr uint32_t kExclusiveProbeIntervalMs = 100;
constexpr size_t kReadChunk = 512;
// The answer to a line the instrument does not understand; it names no variable.
constexpr const char* kErrorLine = "ERR";

// Null means the variable is a plain register, whose stored raw value sendVariable reports instead
// of a measured one.
const ReadBack* findReadBack(int index) {
    for (const ReadBack& readBack : kReadBacks) {
        if (readBack.Record == DefaultVariableTable[index].Record)
            return &readBack;
    }
    return nullptr;
}

// True when ms lies after reference in 32-bit tick arithmetic.
bool isAfter(uint32_t ms, uint32_t reference) {
    // A plain comparison would fail when the tick counter wraps: 5 lies 21 ms after 0xFFFFFFF0.
    return platform::wrapDifference(ms, reference) > 0;
}

}  // namespace

bool InstrumentSimulator::open() {
    OpenedMs.reset();
    UnpluggedMs.reset();
    return Terminal.open();
}

void InstrumentSimulator::service(uint32_t nowMs) {
    // The first call only sets the clock's origin, so the heater is not advanced by whatever the
    // tick count happens to be.
    if (!ModelMs) {
        ModelMs = nowMs;
        TimeZeroMs = nowMs;
    }
    // The silence must be settled first, since advanceTo may send stream blocks and sendLine drops
    // them by this flag.
    updateSilence(nowMs);
    advanceTo(nowMs);
    const bool reopenDue =
        UnpluggedMs && Faults.ReopenAfterMs > 0 && nowMs - *UnpluggedMs >= Faults.ReopenAfterMs;
    // UnpluggedMs is cleared only when the open succeeds, so a failed one is tried again at the
    // next service.
    if (!Terminal.isOpen() && reopenDue && Terminal.open())
        UnpluggedMs.reset();
    if (Terminal.isOpen())
        serviceLine(nowMs);
}

void InstrumentSimulator::serviceLine(uint32_t nowMs) {
    // open() knows no clock, so the time until the unplug counts from the first service that finds
    // the terminal open, also after a reopen.
    if (!OpenedMs)
        OpenedMs = nowMs;
    // Half a received line and unsent output go with the connection, or they would run into the
    // next host's data. Registers, heater and a running stream carry on; sendLine discards the
    // stream's lines while the terminal is closed.
    if (Faults.UnplugAfterMs > 0 && nowMs - *OpenedMs >= Faults.UnplugAfterMs) {
        Terminal.close();
        Input.clear();
        Output.clear();
        OpenedMs.reset();
        FloodStartMs.reset();
        LineStartUs.reset();
        UnpluggedMs = nowMs;
        return;
    }
    if (!LastProbeMs || nowMs - *LastProbeMs >= kExclusiveProbeIntervalMs) {
        Terminal.releaseAbandonedExclusive();
        LastProbeMs = nowMs;
    }
    // Answers are queued before the flood tops up the line, and one flush then sends both in this
    // call.
    receive(nowMs);
    if (Flood)
        sendFlood(nowMs);
    flushOutput();
}

void InstrumentSimulator::updateSilence(uint32_t nowMs) {
    Silent = Faults.Silent;
    if (Faults.SilentForMs == 0 || !FirstLineMs || SilencePassed)
        return;
    const uint32_t sinceFirstLine = nowMs - *FirstLineMs;
    if (sinceFirstLine < Faults.SilentAfterMs)
        return;
    // With SilentAfterMs 1000 and SilentForMs 500 the line is silent from 1000 to 1499 ms after
    // the first line and speaks again at 1500. SilencePassed latches, so the period cannot return
    // when the tick difference wraps.
    SilencePassed = sinceFirstLine - Faults.SilentAfterMs >= Faults.SilentForMs;
    Silent = Silent || !SilencePassed;
}

void InstrumentSimulator::advanceTo(uint32_t nowMs) {
    // Blocks are measured at their own due times, so a late call still sends the curve the
    // heater went through.
    while (Streaming && NextBlockMs <= nowMs - TimeZeroMs) {
        // The heater is brought to the block's due time before measuring, so the block shows the
        // temperature of that moment and not of nowMs.
        advanceModelTo(TimeZeroMs + NextBlockMs);
        sendBlock(TimeZeroMs + NextBlockMs);
        NextBlockMs += kStreamBlockIntervalMs;
        // Checked after sending, so even a duration of 0 gives one block; a duration of 120 ms
        // gives blocks at 0, 50 and 100.
        Streaming = NextBlockMs < StreamDurationMs;
    }
    advanceModelTo(nowMs);
}

void InstrumentSimulator::advanceModelTo(uint32_t ms) {
    // Without this a time before ModelMs would make the unsigned difference below a step of nearly
    // 2^32 ms.
    if (!isAfter(ms, *ModelMs))
        return;
    // The set points count as constant over the whole interval. That holds because service()
    // advances the heater before receive() can change them.
    Heater.advance(ms - *ModelMs, drive());
    ModelMs = ms;
}

void InstrumentSimulator::receive(uint32_t nowMs) {
    char buffer[kReadChunk];
    while (const size_t count = Terminal.read(buffer, sizeof buffer)) {
        // One time stamp serves all bytes of a chunk.
        const uint64_t readUs = OnHostLine ? platform::monotonicMicroseconds() : 0;
        for (size_t i = 0; i < count; ++i) {
            const char c = buffer[i];
            // Line feeds are skipped, so a host may end its lines with CR or CR LF, and a trailing
            // LF does not start the next line's clock.
            if (c == '\n')
                continue;
            if (!LineStartUs)
                LineStartUs = readUs;
            if (c != '\r') {
                // One character past the limit is kept to mark the line as too long.
                if (Input.size() <= kMaxCommandLength)
                    Input += c;
                continue;
            }
            // The silence is worked out again before the answer, so with SilentAfterMs 0 even the
            // first line gets none.
            if (!FirstLineMs) {
                FirstLineMs = nowMs;
                updateSilence(nowMs);
            }
            if (Input.size() > kMaxCommandLength) {
                sendLine(kErrorLine);
            } else {
                answer(Input, nowMs);
            }
            // The observer runs after the answer is queued. An over-long line reaches it cut to
            // 257 characters.
            if (OnHostLine)
                OnHostLine(Input, *LineStartUs);
            LineStartUs.reset();
            if (KeepLines > 0) {
                ReceivedLines.push_back(Input);
                if (ReceivedLines.size() > KeepLines)
                    ReceivedLines.pop_front();
            }
            Input.clear();
            ++LinesReceived;
        }
    }
}

void InstrumentSimulator::answer(const std::string& line, uint32_t nowMs) {
    const InstrumentCommand command = parseCommand(line);
    switch (command.Kind) {
        case CommandKind::Empty:
            return;
        case CommandKind::Unknown:
            sendLine(kErrorLine);
            return;
        case CommandKind::MeasurementRequest:
            startStream(nowMs);
            return;
        case CommandKind::Write:
            // The write is stored before the shared reply, which thus reports the new value. For a
            // measured variable such as HVSet the reply is the reading under the new set point.
            Registers.Raw[command.Index] = command.Raw;
            [[fallthrough]];
        case CommandKind::Query:
            sendVariable(command.Index, measureAt(nowMs));
            return;
    }
}

void InstrumentSimulator::startStream(uint32_t nowMs) {
    const double durationMs = std::round(Registers.value(&V::LoopQueryTime) * 1000.0);
    // The upper limit keeps the cast defined and the duration within 31 bits; a negative loop time
    // becomes 0.
    StreamDurationMs = static_cast<uint32_t>(std::clamp(durationMs, 0.0, double{INT32_MAX}));
    // A request during a running stream starts it over, with time and block offset back at zero.
    TimeZeroMs = nowMs;
    NextBlockMs = 0;
    Streaming = true;
    // The block at offset 0 is already due, so it is queued at once instead of at the next
    // service.
    advanceTo(nowMs);
}

void InstrumentSimulator::sendBlock(uint32_t blockMs) {
    // One measurement serves the whole block, so its lines describe the same moment.
    const Measurement measurement = measureAt(blockMs);
    for (int i = 0; i < kDefaultVariableCount; ++i) {
        if (DefaultVariableTable[i].TransData != 0)
            sendVariable(i, measurement);
    }
}

void InstrumentSimulator::sendFlood(uint32_t nowMs) {
    // Before the host's first line nobody reads the port, and a silent line sends nothing; the
    // flood starts afresh when the line speaks again, without the lines it held back.
    if (Silent || LinesReceived == 0) {
        FloodStartMs.reset();
        return;
    }
    if (!FloodStartMs) {
        FloodStartMs = nowMs;
        LineBytes = 0;
    }
    // The bytes the line could have carried so far: 100 ms give 100 * 11520 / 1000 = 1152. In 32
    // bits the product would overflow after about 373 s.
    const uint64_t lineRoom = uint64_t{nowMs - *FloodStartMs} * kLineBytesPerSecond / 1000;
    // Answers and stream blocks count in LineBytes too, so the flood only fills what they leave
    // free.
    if (LineBytes >= lineRoom)
        return;
    const Measurement measurement = measureAt(nowMs);
    // sendLine raises LineBytes, which ends the loop. The last line may overshoot the room, and
    // the next call then sends less. NextFloodVariable persists, so the rotation goes on where it
    // stopped.
    while (LineBytes < lineRoom) {
        const ReadBack& readBack = kReadBacks[NextFloodVariable];
        NextFloodVariable = (NextFloodVariable + 1) % std::size(kReadBacks);
        for (int i = 0; i < kDefaultVariableCount; ++i) {
            if (DefaultVariableTable[i].Record == readBack.Record)
                sendVariable(i, measurement);
        }
    }
}

void InstrumentSimulator::sendVariable(int index, const Measurement& measurement) {
    const DefaultVariableRow& row = DefaultVariableTable[index];
    const ReadBack* readBack = findReadBack(index);
    const int32_t raw = readBack != nullptr
                            ? valueToRaw(measurement.*readBack->Field, row.DecWeight)
                            : Registers.Raw[index];
    sendLine(std::string(row.VarName) + "=" + platform::integerText(raw));
}

void InstrumentSimulator::sendLine(const std::string& text) {
    // Silence acts only here, on output: received writes still take effect and the heater follows
    // them.
    if (Silent || !Terminal.isOpen())
        return;
    // Counts the text and its CR before the faults, so a dropped or garbled line uses the same
    // share of the flood's rate.
    LineBytes += text.size() + 1;
    const std::string bytes = faultyLine(Faults, Random, text);
    // A line is queued whole or not at all, so a full queue does not cut one in the middle.
    if (Output.size() + bytes.size() <= kMaxPendingOutput)
        Output += bytes;
}

void InstrumentSimulator::flushOutput() {
    while (!Output.empty()) {
        const size_t written = Terminal.write(Output.data(), Output.size());
        // Nothing was taken, so the rest waits in Output for the next service rather than blocking
        // here.
        if (written == 0)
            return;
        Output.erase(0, written);
    }
}

HeaterDrive InstrumentSimulator::drive() const {
    HeaterDrive drive;
    drive.ISetMa = Registers.value(&V::ISet);
    drive.IAcSetMa = Registers.value(&V::IAcSet);
    // Any non-zero raw value switches automatic supply control on.
    drive.AutomaticSupply = Registers.value(&V::HVConEna) != 0;
    drive.HVSetV = Registers.value(&V::HVSet);
    return drive;
}

// Not const because measure() is handed the random generator. The time passed on counts from
// TimeZeroMs, so a new data request restarts it.
Measurement InstrumentSimulator::measureAt(uint32_t ms) {
    Demodulator demodulator;
    demodulator.GenFreqHz = Registers.value(&V::GenFreq);
    demodulator.DemodFreqHz = Registers.value(&V::DemodFreq);
    demodulator.DemodBWHz = Registers.value(&V::DemodBW);
    return measure(Heater.operatingPoint(drive()), demodulator, Noise, NoiseScale, Random,
                   ms - TimeZeroMs);
}
