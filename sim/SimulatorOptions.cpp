// Parsing of quorinmet-sim's command line with CLI11; each value keeps the C-locale rules of the
// simulator's own number readers.
#include "sim/SimulatorOptions.h"

#include <CLI/CLI.hpp>
#include <cmath>
#include <functional>

#include "platform/CNumeric.h"
#include "sim/InstrumentCommand.h"

namespace {

// Builds a SimulatorOptions from the command line by registering one CLI11 option per setting.
// Flags write straight into the struct; an option with a value hands its text to a small reader
// that checks form and range before the value counts. A reader that returns false becomes a
// ValidationError, which parseSimulatorOptions() turns into its error text. describe() sets up the
// same options for parsing and for the help text, so the two cannot drift apart.
constexpr double kMaxSeconds = 2000000.0;

// The lower bound is tested after the parse has stored the number, so value may already be changed
// when the result is false.
bool readInteger(const std::string& text, int32_t lowest, int32_t& value) {
    return parseWholeInteger(text, value) && value >= lowest;
}

// Both bounds are inclusive. A NaN would fail the comparisons and so be refused as well.
bool readDecimal(const std::string& text, double lowest, double highest, double& value) {
    return platform::parseWholeDecimal(text, value) && value >= lowest && value <= highest;
}

bool readRate(const std::string& text, double& rate) {
    return readDecimal(text, 0.0, 1.0, rate);
}

// Seconds become whole milliseconds, rounded to the nearest: 1.2346 gives 1235. A refused text
// leaves ms untouched.
bool readMilliseconds(const std::string& text, uint32_t& ms) {
    double seconds = 0;
    if (!readDecimal(text, 0.0, kMaxSeconds, seconds))
        return false;
    // kMaxSeconds limits the product to 2,000,000,000, which fits uint32_t and also a long of 32
    // bits, the type lround returns.
    ms = static_cast<uint32_t>(std::lround(seconds * 1000.0));
    return true;
}

// The text is read as a signed number first, so "-1" is refused by the lower bound instead of
// wrapping to a huge count. Callers must pass a lowest of at least 0 for that to hold; the largest
// count is 2147483647.
template <typename Unsigned>
bool readCount(const std::string& text, int32_t lowest, Unsigned& value) {
    int32_t number = 0;
    if (!readInteger(text, lowest, number))
        return false;
    value = static_cast<Unsigned>(number);
    return true;
}

// Empty text is refused because an empty Folder or TracePath already stands for an option that was
// not given.
bool readText(const std::string& text, std::string& value) {
    value = text;
    return !text.empty();
}

// An option with a value that the reader takes or refuses.
CLI::Option* addValue(CLI::App& app, const std::string& name, const std::string& valueName,
                      const std::string& description,
                      std::function<bool(const std::string&)> read) {
    // The option is declared as a string so that CLI11 converts no numbers itself and the reader
    // alone decides what is valid. The lambda copies name and read because it runs during parse(),
    // after addValue() has returned.
    return app
        .add_option_function<std::string>(
            name,
            [name, read](const std::string& value) {
                // ValidationError derives from CLI::ParseError, so it ends the parse and reaches
                // the handler in parseSimulatorOptions().
                if (!read(value))
                    throw CLI::ValidationError(name, "bad value: " + value);
            },
            description)
        ->type_name(valueName);
}

// The callbacks keep references to o and to its Faults and Heater, so o must outlive the parsing
// of app. The defaults are the initial values of the structs; the descriptions only repeat them as
// text, so a changed default needs both edited.
void describe(CLI::App& app, SimulatorOptions& o) {
    FaultModes& f = o.Faults;
    // clang-format off
    app.add_flag("--version", o.Version, "print the version and exit");
    addValue(app, "--port", "N", "port number N >= 1 (default 1)",
             [&o](const std::string& v) { return readInteger(v, 1, o.PortNo); });
    addValue(app, "--dir", "FOLDER", "folder that gets ports/COM<N> (default: where quorinmet looks)",
             [&o](const std::string& v) { return readText(v, o.Folder); });
    addValue(app, "--seed", "S", "seed of the measurement noise and the faults (default 1)",
             [&o](const std::string& v) { return readCount(v, 0, o.Seed); });
    addValue(app, "--duration", "SECONDS", "end by itself after this time",
             [&o](const std::string& v) { return readMilliseconds(v, o.DurationMs); });
    app.add_flag("--flood", o.Flood,
                 "besides the answers, send read-back lines at the full line rate (11520 bytes/s, "
                 "about 1200 lines/s) from the host's first line on");
    addValue(app, "--trace", "FILE",
             "write each line the host sends to FILE as \"<us> <line>\", us being the monotonic "
             "clock in microseconds when its first byte was read",
             [&o](const std::string& v) { return readText(v, o.TracePath); });
    HeaterParameters& h = o.Heater;
    addValue(app, "--heater-resistance", "OHM", "the heater's resistance at the ambient temperature (default 100)",
             [&h](const std::string& v) { return readDecimal(v, 1.0, 10000.0, h.ResistanceAmbientOhm); });
    addValue(app, "--heater-alpha", "PER_K", "its temperature coefficient of resistance per kelvin (default 0.00393)",
             [&h](const std::string& v) { return readDecimal(v, 0.0, 0.1, h.AlphaPerK); });
    addValue(app, "--thermal-resistance", "K_PER_W", "kelvin of heating per watt (default 40)",
             [&h](const std::string& v) { return readDecimal(v, 0.0, 10000.0, h.ThermalResistanceKPerW); });
    // The lower bound of 0.001 keeps the time constant above zero.
    addValue(app, "--time-constant", "SECONDS", "the thermal time constant (default 3)",
             [&h](const std::string& v) { return readDecimal(v, 0.001, 100000.0, h.TimeConstantS); });
    addValue(app, "--noise", "SCALE", "multiplies the measurement noise; 0 gives exact readings (default 1)",
             [&o](const std::string& v) { return readDecimal(v, 0.0, 1000.0, o.NoiseScale); });
    // add_flag returns the option, so flags get their help group here; the options with values get
    // theirs in the loops at the end.
    app.add_flag("--silent", f.Silent, "answer nothing (commands still take effect)")->group("Faults");
    addValue(app, "--drop-rate", "R", "drop each line with probability R (0..1)",
             [&f](const std::string& v) { return readRate(v, f.DropRate); });
    addValue(app, "--garbage-rate", "R", "mix random bytes, NUL among them, into a line with probability R",
             [&f](const std::string& v) { return readRate(v, f.GarbageRate); });
    addValue(app, "--long-line-rate", "R", "send a line of 3000 characters before a line with probability R",
             [&f](const std::string& v) { return readRate(v, f.LongLineRate); });
    addValue(app, "--long-line-length", "N", "length of those lines (default 3000)",
             [&f](const std::string& v) { return readCount(v, 1, f.LongLineLength); });
    app.add_flag("--crlf", f.CrLf, "end lines with CR LF instead of CR")->group("Faults");
    addValue(app, "--unplug-after", "SECONDS", "close the pseudo-terminal this long after each open",
             [&f](const std::string& v) { return readMilliseconds(v, f.UnplugAfterMs); });
    addValue(app, "--reopen-after", "SECONDS", "open a new one this long after the close and re-point the link",
             [&f](const std::string& v) { return readMilliseconds(v, f.ReopenAfterMs); });
    // The pointer is kept because --silent-after names this option as its prerequisite: giving
    // --silent-after without --silent-for is a parse error.
    CLI::Option* silentFor = addValue(app, "--silent-for", "SECONDS",
             "once, answer nothing for this long (commands still take effect), then answer again",
             [&f](const std::string& v) { return readMilliseconds(v, f.SilentForMs); });
    addValue(app, "--silent-after", "SECONDS",
             "start that silence this long after the host's first line (default 0)",
             [&f](const std::string& v) { return readMilliseconds(v, f.SilentAfterMs); })
        ->needs(silentFor);
    // clang-format on
    for (const char* heater : {"--heater-resistance", "--heater-alpha", "--thermal-resistance",
                               "--time-constant", "--noise"})
        app.get_option(heater)->group("Heater");
    // Options are looked up by name, so these loops must come after the registrations, and a
    // renamed option must be renamed here too: get_option throws for an unknown name. The group
    // only decides the heading in the help text.
    for (const char* fault :
         {"--drop-rate", "--garbage-rate", "--long-line-rate", "--long-line-length",
          "--unplug-after", "--reopen-after", "--silent-for", "--silent-after"})
        app.get_option(fault)->group("Faults");
}

constexpr const char* kDescription =
    "Simulates the QuorinMet instrument on a pseudo-terminal and links it as FOLDER/ports/COM<N>.\n"
    "Prints the pseudo-terminal's path on stdout (again after every reopen); runs until SIGINT\n"
    "or SIGTERM and removes the link when it ends.";
// simulatorUsage() never sees argv, so its usage line takes the program name from here.
constexpr const char* kProgram = "quorinmet-sim";

}  // namespace

// Nothing is parsed here, so no callback runs; the local options object only gives describe()
// something to bind to.
std::string simulatorUsage() {
    SimulatorOptions unused;
    CLI::App app{kDescription, kProgram};
    describe(app, unused);
    return app.help();
}

// Values are stored while the parse runs, so after a false result options may be partly filled and
// should not be used.
bool parseSimulatorOptions(int argc, const char* const* argv, SimulatorOptions& options,
                           std::string& error) {
    CLI::App app{kDescription, kProgram};
    describe(app, options);
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        // CallForHelp is itself a ParseError, so its handler has to stand first; otherwise --help
        // would be reported as a failure. It counts as success, and the caller checks Help.
        options.Help = true;
    } catch (const CLI::ParseError& failure) {
        error = failure.what();
        return false;
    }
    return true;
}
