// The one device record: the variable list, the polling engine's state and the process states.
#pragma once

#include <array>
#include <cstdint>

class CQuorinMetDataItem;

constexpr int32_t kMaxItems = 40;
constexpr int32_t kRxLineLength = 1000;

class CQuorinMetDevice {
public:
    std::array<CQuorinMetDataItem*, kMaxItems> Items = {};
    int32_t Count = 0;
    int32_t HiCursor = 0;
    int32_t LoCursor = 0;
    char RxLine[kRxLineLength + 1] = {};
    int32_t RxLength = 0;
    bool RxCut = false;  // the line being received lost characters beyond RxLine
    int32_t TxCount = 0;
    int32_t RxCount = 0;
    int32_t LowDelay = 0;
    int32_t LowState = 0;
    int32_t HighState = 0;
    int32_t MeasDataRequest = 0;
    int32_t TransientPoints = 0;
    int32_t PendingValues = 0;

    // Empties the list (the entries are left as they are but no longer valid).
    void ClearItems() { Count = 0; }
    // Appends the item while the list has room; returns the item either way.
    CQuorinMetDataItem& AddItem(CQuorinMetDataItem& item) {
        if (Count < kMaxItems)
            Items[Count++] = &item;
        return item;
    }
};

// The program-wide device record.
extern CQuorinMetDevice QuorinMetDevice;
