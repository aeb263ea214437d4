// The device record's variable list.
#include <gtest/gtest.h>

#include <vector>

#include "model/QuorinMetDataItem.h"
#include "records/QuorinMetDevice.h"

namespace {

// Fills a device's list past its forty places: the forty-first item is returned like the others
// but not stored. The list holds pointers, so the items must outlive their use through it.
TEST(DeviceRecord, ListHoldsFortyAndIgnoresTheRest) {
    std::vector<CQuorinMetDataItem> items(41);
    CQuorinMetDevice device;
    for (int i = 0; i < 41; ++i)
        EXPECT_EQ(&device.AddItem(items[i]), &items[i]);
    EXPECT_EQ(device.Count, kMaxItems);
    EXPECT_EQ(device.Items[39], &items[39]);
    for (int i = 0; i < device.Count; ++i)
        EXPECT_NE(device.Items[i], &items[40]);

    device.ClearItems();
    EXPECT_EQ(device.Count, 0);
    device.AddItem(items[7]);
    EXPECT_EQ(device.Items[0], &items[7]);
}

}  // namespace
