// Fuzz target: the polling engine's receive path on arbitrary bytes over the default table.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/Require.h"
#include "link/PollDevice.h"
#include "model/VariableTable.h"
#include "records/QuorinMetDevice.h"

namespace {

// Bits of the first byte: the state the run starts from.
constexpr uint8_t kStartInStep = 1;  // replies are taken over at once instead of after the writes
constexpr uint8_t kMeasDataRequest = 2;
constexpr uint8_t kSuspended = 4;
constexpr uint8_t kAwaitingValues = 8;
constexpr int32_t kPendingValuesStart = 8;

// Besides after every line, the run's message is chosen this often in the middle of one.
constexpr size_t kChooseEvery = 97;

void checkState(const CQuorinMetDevice& device) {
    require(device.RxLength >= 0 && device.RxLength <= kRxLineLength);
    require(device.HiCursor >= 0 && device.HiCursor <= device.Count);
    require(device.LoCursor >= 0 && device.LoCursor < device.Count);
    require(device.PendingValues >= 0);
}

// Empty, or one message ended by its only CR.
void choose(CQuorinMetDevice& device) {
    const std::string message = chooseMessage(device);
    require(message.empty() || message.find('\r') == message.size() - 1);
    checkState(device);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    CQuorinMetDevice& device = QuorinMetDevice;
    BuildDefaultTable(device);
    const uint8_t setup = data[0];
    if ((setup & kStartInStep) != 0)
        for (int32_t i = 0; i < device.Count; ++i)
            device.Items[i]->SyncCount = device.Items[i]->ChangeCount;
    device.MeasDataRequest = (setup & kMeasDataRequest) != 0 ? 1 : 0;
    device.TransientPoints = (setup & kSuspended) != 0 ? 1 : 0;
    device.PendingValues = (setup & kAwaitingValues) != 0 ? kPendingValuesStart : 0;

    for (size_t i = 1; i < size; ++i) {
        const int32_t rxCount = device.RxCount;
        receiveChar(device, data[i]);
        if (data[i] == '\r') {
            require(device.RxLength == 0 && device.RxCount == rxCount + 1);
            choose(device);
        } else if (i % kChooseEvery == 0) {
            choose(device);
        }
        checkState(device);
    }
    return 0;
}
