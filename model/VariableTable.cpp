// The default variable table, one row per variable.
#include "model/VariableTable.h"

// The table below names its records by pointers to members, and those pointers only yield a record
// when applied to an object. This is the object BuildDefaultTable applies them to, so a row and a
// direct access such as Variables.ISet reach the same record.
CQuorinMetVariables Variables;

namespace {

using V = CQuorinMetVariables;
// Short names that keep the prio column of the table narrow. They go into DwnlPriority unchanged,
// and a row with NODWNL carries 0.
constexpr int32_t NODWNL = 0, HI = kPriorityHi, LO = kPriorityLo;
// The same for the OvlAction column, where NO is 0. In the table the on/off pairs, Points and
// Progress carry NO.
constexpr int32_t NO = 0, FLASH = kOvlFlash, EMPHASIZE = kOvlEmphasize;
// The degree sign is the single Windows-1252 byte 0xB0.
#define DEG \
    "\xB0"  \
    "C"

}  // namespace

// clang-format off
const DefaultVariableRow DefaultVariableTable[kDefaultVariableCount] = {
//   record           name             unit    dw  Format   FormatMet  init    prio    ctl tr  TabMask  MinClip  MaxClip     MinOvl  MaxOvl      OvlAction  Hint
    {&V::HVConEna,    "HVConEna",      "",      0, "%0.0f", "",        1,      LO,     1,  0, 0x0001,  0,       1,          0,      1,          NO,        "Enable automated HV control"},
    {&V::HVSet,       "HVSet",         "V",    -3, "%0.3f", "%06.3f",  0,      HI,     1,  0, 0x0003,  0,       26.999f,    -0.001f, 27,        FLASH,     "Wished high voltage value"},
    {&V::ISet,        "ISet",          "mA",   -1, "%0.1f", "%06.1f",  2.5f,   LO,     1,  0, 0x003F,  0,       1199.9f,    -10,    1200,       FLASH,     "Wished current value"},
    {&V::IAcSet,      "IAcSet",        "mA",   -1, "%0.1f", "%06.1f",  2.5f,   LO,     1,  0, 0x0004,  0,       199.9f,     -10,    120,        FLASH,     "Wished AC current value"},
    {&V::GenFreq,     "GenFreq",       "Hz",    0, "%0.0f", "%03.0f",  25,     LO,     1,  0, 0x0004,  0,       999,        0,      1000,       FLASH,     "Frequency of generated AC current"},
    {&V::DemodFreq,   "DemodFreq",     "Hz",    0, "%0.0f", "%03.0f",  25,     LO,     1,  0, 0x0004,  0,       999,        0,      1000,       FLASH,     "Demodulation frequency"},
    {&V::DemodBW,     "DemodBW",       "Hz",   -2, "%0.2f", "%04.2f",  3.5f,   LO,     1,  0, 0x0005,  0,       99.99f,     0,      100,        FLASH,     "Demodulation bandwidth"},
    {&V::ISense,      "ISense",        "mA",   -1, "%0.1f", "%06.1f",  0,      HI,     0,  1, 0x0003,  -9.9f,   1199.9f,    -10,    1200,       FLASH,     "Actual DC current value"},
    {&V::VSense,      "VSense",        "V",    -3, "%0.3f", "%06.3f",  0,      HI,     0,  1, 0x0003,  -0.099f, 25.999f,    -0.1f,  26,         FLASH,     "Actual DC voltage value"},
    {&V::VSat,        "VSat",          "V",    -3, "%0.3f", "%06.3f",  0,      HI,     0,  0, 0x0001,  -0.099f, 25.999f,    -0.1f,  26,         FLASH,     "Current driver saturation voltage"},
    {&V::VSGnd,       "VSGnd",         "V",    -4, "%0.3f", "%06.3f",  0,      LO,     0,  0, 0x0001,  -0.099f, 25.999f,    -0.1f,  26,         FLASH,     "Signal ground voltage"},
    {&V::VFB2,        "VFB2",          "V",    -3, "%0.3f", "%06.3f",  0,      LO,     0,  0, 0x0001,  -0.099f, 25.999f,    -0.1f,  26,         FLASH,     "Step-up regulator feedback voltage"},
    {&V::IAc,         "IAc",           "mA",   -2, "%0.2f", "%06.2f",  0,      HI,     0,  1, 0x0004,  -9.9f,   119.99f,    -10,    120,        FLASH,     "Actual AC current value"},
    {&V::VAc,         "VAc",           "mV",   -1, "%0.1f", "%06.2f",  0,      HI,     0,  1, 0x0004,  -9.9f,   499.9f,     -10,    500,        FLASH,     "Actual AC voltage value"},
    {&V::RDc,         "RDc",           "Ohm",  -3, "%0.3f", "%06.1f",  0,      HI,     0,  1, 0x000A,  0,       2499.9f,    -1,     2500,       FLASH,     "Actual DC resistance value"},
    {&V::RAc,         "RAc",           "Ohm",  -3, "%0.3f", "%06.1f",  0,      HI,     0,  1, 0x000C,  0,       2499.9f,    -1,     2500,       FLASH,     "Actual AC resistance value"},
    {&V::PLoad,       "PLoad",         "mW",    0, "%0.0f", "%05.0f",  0,      HI,     0,  1, 0x0032,  0,       9999,       -10,    5000,       EMPHASIZE, "Actual heater power dissipation"},
    {&V::PSat,        "PSat",          "mW",    0, "%0.0f", "%05.0f",  0,      HI,     0,  0, 0x0010,  0,       9999,       -10,    1000,       EMPHASIZE, "Current driver power dissipation"},
    {&V::ISetMin,     "ISetMin",       "mA",   -1, "%0.1f", "%06.1f",  2.5f,   NODWNL, 1,  0, 0x0002,  0,       1199,       -10,    1000,       EMPHASIZE, "Minimum heater current drive"},
    {&V::ISetMax,     "ISetMax",       "mA",   -1, "%0.1f", "%06.1f",  1000,   NODWNL, 1,  0, 0x0002,  0,       1199,       -10,    1200,       EMPHASIZE, "Maximum heater current drive"},
    {&V::PLoadMax,    "PLoadMax",      "mW",    0, "%0.0f", "%05.0f",  2000,   NODWNL, 1,  0, 0x0012,  0,       9999,       -10,    5050,       EMPHASIZE, "Maximum heater power dissipation"},
    {&V::DeltaISet,   "DeltaISet",     "mA",   -1, "%0.1f", "%06.1f",  2.5f,   NODWNL, 1,  0, 0x0002,  0,       1199,       -10,    1000,       EMPHASIZE, "Current step in C-V process"},
    {&V::ResSource,   "ResSource",     "",      0, "%0.0f", "",        1,      NODWNL, 1,  0, 0x0008,  0,       1,          0,      1,          NO,        "AC/DC resistance source selection"},
    {&V::Resistance,  "Resistance",    "Ohm",  -3, "%0.3f", "%06.1f",  0,      NODWNL, 0,  0, 0x0008,  0,       2499.9f,    -1,     2500,       FLASH,     "Actual heater resistance"},
    {&V::RAmb,        "RAmb",          "Ohm",  -3, "%0.3f", "%06.1f",  0,      NODWNL, 1,  0, 0x0028,  0,       9999.9f,    -1,     10000,      FLASH,     "Heater resistance by ambient temperature"},
    {&V::Alpha,       "Alpha",         "1/kK",  0, "%0.3f", "%06.3f",  3.93f,  NODWNL, 1,  0, 0x0020,  0,       10,         0,      10,         EMPHASIZE, "Thermal coefficient of resistance"},
    {&V::TempAmb,     "TempAmb",       DEG,     0, "%0.0f", "%03.0f",  25,     NODWNL, 1,  0, 0x0020,  -49,     49,         -50,    50,         EMPHASIZE, "Ambient temperature"},
    {&V::TempEst,     "TempEst",       DEG,     0, "%0.0f", "%04.0f",  25,     NODWNL, 0,  0, 0x0020,  -49,     999,        -50,    1000,       EMPHASIZE, "Actual estimated heater temperature"},
    {&V::Settling,    "Settling",      "s",    -3, "%0.3f", "%06.1f",  5,      NODWNL, 1,  0, 0x0040,  0,       1000000,    0,      1000000,    FLASH,     "Settling time"},
    {&V::Time,        "Time",          "s",    -3, "%0.3f", "%06.1f",  0,      HI,     0,  1, 0x0040,  0,       1000000,    -1,     1000000,    FLASH,     "Record time"},
    {&V::Points,      "Points",        "",      0, "%0.0f", "%04.0f",  100,    NODWNL, 1,  0, 0x0040,  0,       100,        0,      100,        NO,        "Count of record points"},
    {&V::Progress,    "Progress",      "%",     0, "%0.0f", "%03.0f",  0,      NODWNL, 0,  0, 0x0040,  0,       100,        0,      100,        NO,        "Progress of process"},
    {&V::LoopQuery,   "LoopQuery",     "",      0, "%0.0f", "%0.0f",   0,      LO,     1,  0, 0x0000,  0,       1000000,    -1,     1000000,    FLASH,     "Count of repeated queries"},
    {&V::LoopQueryTime, "LoopQueryTime", "s",  -3, "%0.3f", "%06.1f",  0,      LO,     1,  0, 0x0000,  0,       1000000,    -1,     1000000,    FLASH,     "Time period of repeated queries"},
};
// clang-format on

const char* const GroupNames[7] = {"General", "Current",     "Modulation", "Resistance",
                                   "Power",   "Temperature", "Transients"};

namespace {

// Labels for a variable whose values are picked from a short list. They are kept apart from
// DefaultVariableRow because just two of the 34 rows need them, and BuildDefaultTable joins the
// two tables by Record.
struct DiscreteLabels {
    // The join key: it must be the same member pointer as in the variable's row. A record without
    // a row in DefaultVariableTable would never be matched, and its labels would go unused.
    CQuorinMetDataItem CQuorinMetVariables::*Record;
    // How many discrete values the variable has. Both entries give 2, which agrees with the clip
    // range 0 to 1 of their rows: the values 0 and 1.
    int32_t DiscVals;
    const char* Label0;
    const char* Label1;
};

// To give another variable labels, add an entry here; the loop in BuildDefaultTable picks it up
// without further change. Each record should appear once, since that loop does not stop at the
// first match and a later entry would be applied over an earlier one.
const DiscreteLabels DiscreteVariables[] = {
    {&V::HVConEna, 2, "OFF", "ON"},
    {&V::ResSource, 2, "RDc", "RAc"},
};

}  // namespace

// Each row passes through the same sequence: look up the record, Init, AddItem, SetLimits, labels
// where there are some, and the hint. Values a user or the link has put into the records are
// replaced by the defaults, so call it where losing them is intended.
void BuildDefaultTable(CQuorinMetDevice& device) {
    // The list is emptied before the loop adds to it. Without this a second call would add the 34
    // records again behind those already listed.
    device.ClearItems();
    for (const DefaultVariableRow& row : DefaultVariableTable) {
        // The member pointer picks the record out of the static object: the second row holds
        // &V::HVSet, so item is Variables.HVSet itself and not a copy. Pointers that others hold
        // to a record therefore stay valid over a rebuild.
        CQuorinMetDataItem& item = Variables.*row.Record;
        // The chain is evaluated from the inside out: Init sets the basic fields, AddItem lists
        // the record, and SetLimits works on what AddItem returns. The arguments are positional
        // and many are plain numbers, so a swapped pair would still compile; keep them in step
        // with the declarations.
        device
            .AddItem(item.Init(row.VarName, row.Unit, row.DecWeight, row.Format, row.InitialValue,
                               row.DwnlPriority, row.Control))
            .SetLimits(row.FormatMet, row.ValueMinClip, row.ValueMaxClip, row.ValueMinOvl,
                       row.ValueMaxOvl, row.OvlAction, row.TabMask, row.TransData);
        // Compares member pointers, not names. Only HVConEna and ResSource find an entry; for the
        // other 32 rows the loop ends without touching the item. The labels come after Init and
        // SetLimits, so they are laid over a record that already has its defaults.
        for (const DiscreteLabels& labels : DiscreteVariables)
            if (labels.Record == row.Record)
                item.SetDiscLabels(labels.DiscVals, labels.Label0, labels.Label1);
        // The hint is neither an argument of Init nor of SetLimits, so it is assigned on its own.
        item.Hint = row.Hint;
    }
    // The list has just been rebuilt, so both cursors start again at 0 rather than keep a position
    // from the earlier list.
    device.HiCursor = 0;
    device.LoCursor = 0;
    device.RxLength = 0;
    device.RxCut = false;
    device.TxCount = 0;
    device.RxCount = 0;
}

// Searches the device's list and not the static records, so a record is found only once it has
// been added. After BuildDefaultTable "HVSet" is found at index 1, while "hvset" runs through all
// entries and gives nullptr. The record comes back writable although the device is const, because
// the list holds pointers.
CQuorinMetDataItem* FindVariable(const std::string& name, const CQuorinMetDevice& device) {
    // Count bounds the search, so an empty list skips the loop and entries beyond Count are not
    // looked at.
    for (int32_t i = 0; i < device.Count; ++i)
        if (device.Items[i]->VarName == name)
            return device.Items[i];
    // An unknown name is an ordinary result here, which the caller has to test for before using
    // the pointer.
    return nullptr;
}
