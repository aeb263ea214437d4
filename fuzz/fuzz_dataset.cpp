// Fuzz target: loading an arbitrary data set file over the default table and showing the result.
#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzInputFile.h"
#include "fuzz/Require.h"
#include "model/QuorinMetDataItem.h"
#include "model/VariableTable.h"
#include "platform/IniFile.h"
#include "records/QuorinMetDevice.h"
#include "store/DataSetFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    setFuzzInputFile(data, size);
    CQuorinMetDevice& device = QuorinMetDevice;
    BuildDefaultTable(device);
    LoadDataSetFile(device, fuzzInputPath());
    // Every text of a variable comes from a value cut to the INI read limit or from a format,
    // whose results are shorter still.
    for (int32_t i = 0; i < device.Count; ++i) {
        const CQuorinMetDataItem& item = *device.Items[i];
        for (int column = 0; column < kColumnCount; ++column)
            require(item.ColumnText(column).size() <= platform::kMaxIniValueLength);
        require(item.DisplayText().size() <= platform::kMaxIniValueLength);
    }
    return 0;
}
