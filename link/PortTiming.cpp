// The USB adapter and 16550 UART timing models.
#include "link/PortTiming.h"

#include <algorithm>

void UsbSerialTiming::write(Duration now) {
    const Duration frameEnd = (now / kFrame + 1) * kFrame;
    QueueEmptyAt = std::max(QueueEmptyAt, frameEnd);
    WireIdleAt = std::max(WireIdleAt, frameEnd) + kCharacterTime;
}

void Uart16550Timing::write(Duration now) {
    WireIdleAt = std::max(WireIdleAt, now) + kCharacterTime;
}

int32_t Uart16550Timing::driverQueue(Duration now) const {
    if (now >= WireIdleAt)
        return 0;
    // Bytes not yet fully sent, the one in the shift register included.
    const auto outstanding =
        static_cast<int32_t>((WireIdleAt - now + kCharacterTime - Duration(1)) / kCharacterTime);
    return std::max(0, outstanding - 1 - kFifoSize);
}
