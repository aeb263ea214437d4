// Parsing of quorinmet-sim's command line, one table row per option.
#include "sim/SimulatorOptions.h"

#include <cmath>
#include <cstring>

#include "platform/CNumeric.h"
#include "sim/InstrumentCommand.h"

const char* const kSimulatorUsage =
    "Usage: quorinmet-sim [options]\n"
    "Simulates the QuorinMet instrument on a pseudo-terminal and links it as FOLDER/ports/COM<N>.\n"
    "Prints the pseudo-terminal's path on stdout (again after every reopen); runs until SIGINT or\n"
    "SIGTERM and removes the link when it ends.\n"
    "\n"
    "  --port N              port number N >= 1 (default 1)\n"
    "  --dir FOLDER          folder that gets ports/COM<N> (default: where quorinmet looks)\n"
    "  --seed S              seed of the measurement noise and the faults (default 1)\n"
    "  --duration SECONDS    end by itself after this time\n"
    "  --flood               besides the answers, send read-back lines at the full line rate\n"
    "                        (11520 bytes/s, about 1200 lines/s) from the host's first line on\n"
    "  --trace FILE          write each line the host sends to FILE as \"<us> <line>\", us being\n"
    "                        the monotonic clock in microseconds when its first byte was read\n"
    "Faults:\n"
    "  --silent              answer nothing (commands still take effect)\n"
    "  --drop-rate R         drop each line with probability R (0..1)\n"
    "  --garbage-rate R      mix random bytes, NUL among them, into a line with probability R\n"
    "  --long-line-rate R    send a line of 3000 characters before a line with probability R\n"
    "  --long-line-length N  length of those lines (default 3000)\n"
    "  --crlf                end lines with CR LF instead of CR\n"
    "  --unplug-after SECONDS  close the pseudo-terminal this long after each open\n"
    "  --reopen-after SECONDS  open a new one this long after the close and re-point the link\n"
    "  --help                this text\n";

namespace {

constexpr double kMaxSeconds = 2000000.0;

bool readInteger(const char* text, int32_t lowest, int32_t& value) {
    return parseWholeInteger(text, value) && value >= lowest;
}

bool readDecimal(const char* text, double lowest, double highest, double& value) {
    const char* end = nullptr;
    value = platform::parseDecimal(text, &end);
    return end != text && *end == '\0' && value >= lowest && value <= highest;
}

bool readRate(const char* text, double& rate) {
    return readDecimal(text, 0.0, 1.0, rate);
}

bool readMilliseconds(const char* text, uint32_t& ms) {
    double seconds = 0;
    if (!readDecimal(text, 0.0, kMaxSeconds, seconds))
        return false;
    ms = static_cast<uint32_t>(std::lround(seconds * 1000.0));
    return true;
}

template <typename Unsigned>
bool readCount(const char* text, int32_t lowest, Unsigned& value) {
    int32_t number = 0;
    if (!readInteger(text, lowest, number))
        return false;
    value = static_cast<Unsigned>(number);
    return true;
}

// Sets an option from its value (nullptr for a flag); false when the value does not fit.
using Setter = bool (*)(SimulatorOptions& options, const char* value);

struct OptionRow {
    const char* Name;
    bool TakesValue;
    Setter Set;
};

// clang-format off
const OptionRow kOptions[] = {
    {"--port",             true,  [](SimulatorOptions& o, const char* v) { return readInteger(v, 1, o.PortNo); }},
    {"--dir",              true,  [](SimulatorOptions& o, const char* v) { o.Folder = v; return *v != '\0'; }},
    {"--seed",             true,  [](SimulatorOptions& o, const char* v) { return readCount(v, 0, o.Seed); }},
    {"--duration",         true,  [](SimulatorOptions& o, const char* v) { return readMilliseconds(v, o.DurationMs); }},
    {"--flood",            false, [](SimulatorOptions& o, const char*) { return o.Flood = true; }},
    {"--trace",            true,  [](SimulatorOptions& o, const char* v) { o.TracePath = v; return *v != '\0'; }},
    {"--silent",           false, [](SimulatorOptions& o, const char*) { return o.Faults.Silent = true; }},
    {"--drop-rate",        true,  [](SimulatorOptions& o, const char* v) { return readRate(v, o.Faults.DropRate); }},
    {"--garbage-rate",     true,  [](SimulatorOptions& o, const char* v) { return readRate(v, o.Faults.GarbageRate); }},
    {"--long-line-rate",   true,  [](SimulatorOptions& o, const char* v) { return readRate(v, o.Faults.LongLineRate); }},
    {"--long-line-length", true,  [](SimulatorOptions& o, const char* v) { return readCount(v, 1, o.Faults.LongLineLength); }},
    {"--crlf",             false, [](SimulatorOptions& o, const char*) { return o.Faults.CrLf = true; }},
    {"--unplug-after",     true,  [](SimulatorOptions& o, const char* v) { return readMilliseconds(v, o.Faults.UnplugAfterMs); }},
    {"--reopen-after",     true,  [](SimulatorOptions& o, const char* v) { return readMilliseconds(v, o.Faults.ReopenAfterMs); }},
    {"--help",             false, [](SimulatorOptions& o, const char*) { return o.Help = true; }},
};
// clang-format on

const OptionRow* findOption(const char* name) {
    for (const OptionRow& row : kOptions) {
        if (std::strcmp(row.Name, name) == 0)
            return &row;
    }
    return nullptr;
}

}  // namespace

bool parseSimulatorOptions(int argc, const char* const* argv, SimulatorOptions& options,
                           std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const char* name = std::strcmp(argv[i], "-h") == 0 ? "--help" : argv[i];
        const OptionRow* row = findOption(name);
        if (row == nullptr) {
            error = std::string("unknown option ") + argv[i];
            return false;
        }
        const char* value = nullptr;
        if (row->TakesValue) {
            if (i + 1 >= argc) {
                error = std::string(name) + " needs a value";
                return false;
            }
            value = argv[++i];
        }
        if (!row->Set(options, value)) {
            error = std::string("bad value for ") + name + ": " + (value ? value : "");
            return false;
        }
    }
    return true;
}
