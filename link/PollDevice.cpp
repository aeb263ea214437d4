// The polling engine.
#include "link/PollDevice.h"

#include <string_view>

#include "link/LineProtocol.h"
#include "link/LinkLines.h"
#include "platform/WrapDifference.h"

namespace {

constexpr uint8_t kCarriageReturn = '\r';

// Counters wrap silently after 2^32 steps, so they are moved in unsigned arithmetic.
void countUp(int32_t& counter) {
    counter = static_cast<int32_t>(static_cast<uint32_t>(counter) + 1u);
}

bool hasWritePending(const CQuorinMetDataItem& item) {
    return platform::wrapDifference(item.ChangeCount, item.SyncCount) > 0;
}

CQuorinMetDataItem* pendingWrite(const CQuorinMetDevice& device) {
    for (int32_t i = 0; i < device.Count; ++i) {
        CQuorinMetDataItem* item = device.Items[i];
        if (isPolled(*item) && hasWritePending(*item))
            return item;
    }
    return nullptr;
}

// The next LO variable from LoCursor on, cyclically; LoCursor ends past it.
CQuorinMetDataItem* nextLoCandidate(CQuorinMetDevice& device) {
    for (int32_t examined = 0; examined < device.Count; ++examined) {
        CQuorinMetDataItem* item = device.Items[device.LoCursor];
        ++device.LoCursor;
        if (device.LoCursor >= device.Count)
            device.LoCursor = 0;
        if ((item->DwnlPriority & kPriorityLo) != 0)
            return item;
    }
    return nullptr;
}

// Every HI variable once per pass in list order, then one LO variable, then the next pass.
CQuorinMetDataItem* nextPollCandidate(CQuorinMetDevice& device) {
    // The cursors are public and the list may have shrunk since they were moved: a cursor
    // outside the list restarts its walk instead of reading past the end.
    if (device.HiCursor < 0 || device.HiCursor > device.Count)
        device.HiCursor = device.Count;
    if (device.LoCursor < 0 || device.LoCursor >= device.Count)
        device.LoCursor = 0;
    for (int32_t step = 0; step < device.Count; ++step) {
        if (device.HiCursor == device.Count) {
            device.HiCursor = 0;
            if (CQuorinMetDataItem* item = nextLoCandidate(device))
                return item;
        } else {
            CQuorinMetDataItem* item = device.Items[device.HiCursor];
            ++device.HiCursor;
            if ((item->DwnlPriority & kPriorityHi) != 0)
                return item;
        }
    }
    return nullptr;
}

// Tells the watchers of the traffic about a line; callers test first that someone watches, so
// nobody watching costs no clock read.
void announceLine(LineDirection direction, std::string_view text, bool cut) {
    LinkLines.Notify(LinkLine{direction, LineClock(), text, cut});
}

}  // namespace

void receiveChar(CQuorinMetDevice& device, uint8_t character) {
    if (character != kCarriageReturn) {
        // Characters beyond the buffer are dropped; the line is still evaluated at its CR.
        if (device.RxLength < kRxLineLength) {
            device.RxLine[device.RxLength] = static_cast<char>(character);
            ++device.RxLength;
        } else {
            device.RxCut = true;
        }
        return;
    }
    device.RxLine[device.RxLength] = '\0';
    if (!LinkLines.Empty())
        announceLine(LineDirection::Received,
                     std::string_view(device.RxLine, static_cast<size_t>(device.RxLength)),
                     device.RxCut);
    device.RxLength = 0;
    device.RxCut = false;
    evaluateLine(device, device.RxLine);
}

void evaluateLine(CQuorinMetDevice& device, const char* line) {
    for (int32_t i = 0; i < device.Count; ++i) {
        CQuorinMetDataItem& item = *device.Items[i];
        // A variable with a pending write ignores replies: its own value goes out instead.
        if (item.ChangeCount != item.SyncCount)
            continue;
        if (matchReply(item, line) == 0)
            continue;
        item.SyncCount = item.ChangeCount;
        countUp(item.Downloads);
        if (device.PendingValues != 0)
            device.PendingValues = device.PendingValues <= 1 ? 0 : device.PendingValues - 1;
    }
    countUp(device.RxCount);
}

std::string chooseMessage(CQuorinMetDevice& device) {
    std::string message;
    if (CQuorinMetDataItem* item = pendingWrite(device)) {
        if (item->Control != 0) {
            message = buildMessage(*item, MessageKind::Write);
            countUp(item->Uploads);
        }
        item->SyncCount = item->ChangeCount;
        countUp(device.TxCount);
        return message;
    }
    if (device.MeasDataRequest != 0) {
        device.MeasDataRequest = 0;
        return kMeasDataRequest;
    }
    if (device.TransientPoints > 0)
        return message;
    if (CQuorinMetDataItem* item = nextPollCandidate(device)) {
        message = buildMessage(*item, MessageKind::Query);
        countUp(device.TxCount);
    }
    return message;
}

void pollDevice(CQuorinMetDevice& device, SerialPort& port) {
    while (port.readAvailable() == kDataReady)
        receiveChar(device, port.readByte());
    const std::string message = chooseMessage(device);
    bool allTaken = !message.empty();
    for (const char character : message) {
        // A stuck line costs 21 ms a byte: the rest of the message is abandoned, so the tick
        // stays short and the watchdog sees the missing replies.
        if (!port.writeByte(static_cast<uint8_t>(character))) {
            allTaken = false;
            break;
        }
    }
    if (allTaken && !LinkLines.Empty()) {
        const std::string_view line(message);
        announceLine(LineDirection::Sent, line.substr(0, line.find(kCarriageReturn)), false);
    }
}
