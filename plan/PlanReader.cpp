// The plan file's JSON, field by field, with the first fault told where it is.
#include "plan/PlanReader.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <utility>

#include "figures/FigureKeys.h"
#include "model/QuorinMetDataItem.h"
#include "model/VariableTable.h"
#include "plan/JsonNumber.h"
#include "platform/OutsideFile.h"

namespace {

using Json = nlohmann::json;

// Sweeps and repeats are kept short enough to show the operator what they do.
constexpr size_t kMaxSweepValues = 1000;
// Limits the passes of a single repeat. The total over the whole plan is held separately by
// kMaxPlanActions in parsePlanText.
constexpr int kMaxRepeat = 1000;
// No wait is longer than a day.
constexpr double kMaxWaitS = 86400;

// A fault at a place of the plan, told by parsePlanText with the file's name.
struct PlanFault {
    // Copied from the reader's Place at the moment of the throw.
    std::string Step;   // "2.3"; empty for the plan's own fields
    std::string Field;  // "value"; empty for the step as a whole
    std::string What;
};

// Walks the JSON from the plan down to the fields of each step and throws a PlanFault at the first
// thing that is wrong. Place and StepName follow the step being read, so a check deep inside can
// tell where it is without being handed the position. Types are checked before a value is taken,
// because parsePlanText catches only PlanFault around the reader.
class Reader {
public:
    // Keeps a reference and not a copy, so the lookup must outlive the reader. parsePlanText uses
    // the reader within a single expression.
    explicit Reader(const VariableLookup& variables) : Variables(variables) {}

    // Returns only when every field has passed its check. The number of actions is not checked
    // here but by parsePlanText afterwards.
    Plan plan(const Json& root) {
        if (!root.is_object())
            fail("", "the plan is not a JSON object");
        // Unknown fields are refused before any is read. A misspelt "on_failure" would otherwise
        // count as absent and silently leave the default "stop".
        allowOnly(root, {"version", "name", "heater", "operator", "notes", "on_failure", "steps"});
        Plan plan;
        const Json& version = required(root, "version");
        // The type is tested first, as taking an integer from a text would throw an exception of
        // the library instead of a PlanFault. The version must be written 1; 1.0 is a
        // floating-point number to the parser and is refused.
        if (!version.is_number_integer() || version.get<int64_t>() != kPlanVersion)
            fail("version", "must be " + std::to_string(kPlanVersion));
        plan.Name = text(root, "name", true);
        // These three may be absent and are then empty, but a value that is not a text still
        // fails.
        plan.Heater = text(root, "heater", false);
        plan.Operator = text(root, "operator", false);
        plan.Notes = text(root, "notes", false);
        const std::string onFailure =
            root.contains("on_failure") ? text(root, "on_failure", true) : std::string("stop");
        if (onFailure == "continue")
            plan.OnFailure = OnRunFailure::Continue;
        else if (onFailure != "stop")
            fail("on_failure", "is \"" + onFailure + "\", not \"stop\" or \"continue\"");
        // An empty prefix and depth 0 make the top steps "1", "2" and so on, and allow them to be
        // repeats or sweeps.
        plan.Steps = steps(required(root, "steps"), "", 0);
        // steps() has put Place back to empty, so this fault is told for the plan itself and not
        // for a step.
        if (plan.Steps.empty())
            fail("steps", "holds no step");
        return plan;
    }

private:
    // It never returns, and callers rely on that: required() dereferences its iterator and
    // variable() its pointer right after a check that ends here.
    [[noreturn]] void fail(const std::string& field, const std::string& what) const {
        throw PlanFault{Place, field, what};
    }

    // The reference points into the object, so it lives as long as the parsed JSON. A field that
    // is present but null is found and left to the caller's type check.
    const Json& required(const Json& object, const char* field) const {
        const auto found = object.find(field);
        if (found == object.end())
            fail(field, "is missing");
        return *found;
    }

    // Also used for entries inside a step, such as a setting or a limit; the message then names
    // the step they belong to.
    void allowOnly(const Json& object, std::initializer_list<const char*> fields) const {
        for (const auto& [key, value] : object.items()) {
            bool known = false;
            for (const char* field : fields)
                known = known || key == field;
            if (!known)
                fail(key, "is not a field of " + (Place.empty() ? std::string("the plan")
                                                                : "the " + StepName + " step"));
        }
    }

    // needed asks for the field to be present, not for its text to be non-empty.
    std::string text(const Json& object, const char* field, bool needed) const {
        if (!object.contains(field)) {
            if (needed)
                fail(field, "is missing");
            return {};
        }
        const Json& value = object.at(field);
        if (!value.is_string())
            fail(field, "is not a text");
        return value.get<std::string>();
    }

    // Whole numbers are accepted too and become doubles.
    double number(const Json& object, const char* field) const {
        const Json& value = required(object, field);
        if (!value.is_number())
            fail(field, "is not a number");
        const double number = value.get<double>();
        if (!std::isfinite(number))
            fail(field, "is not a finite number");
        return number;
    }

    // Zero is allowed in spite of the name. The condition is written as a negated range, so a
    // value that compares false with everything would fail as well. HUGE_VAL as most leaves the
    // upper side open.
    double positive(const Json& object, const char* field, double most) const {
        const double value = number(object, field);
        if (!(value >= 0 && value <= most))
            fail(field, "is " + jsonNumberText(value) + ", not 0 to " + jsonNumberText(most));
        return value;
    }

    // Windows-1252 units ("\xB0C") as the plan's UTF-8 spells them.
    static std::string unitText(const std::string& unit) {
        std::string utf8;
        for (const char c : unit) {
            // Where char is signed, 0xB0 would be negative and pass the test for below 0x80, so
            // the byte is compared as unsigned.
            const auto byte = static_cast<unsigned char>(c);
            if (byte < 0x80) {
                utf8 += c;
            } else {
                // Writes the byte as the two-byte UTF-8 form of the code point with the same
                // number. For the degree sign 0xB0, 0xC0 | 2 gives 0xC2 and 0x80 | 0x30 gives
                // 0xB0, so the unit becomes the bytes C2 B0 43.
                utf8 += static_cast<char>(0xC0 | (byte >> 6));
                utf8 += static_cast<char>(0x80 | (byte & 0x3F));
            }
        }
        return utf8;
    }

    // Callers that only need to know that a name exists, as for a limit, call this for its fault
    // and ignore the result.
    const CQuorinMetDataItem& variable(const std::string& name, const char* field) const {
        const CQuorinMetDataItem* found = Variables(name);
        if (found == nullptr)
            fail(field, "names \"" + name + "\", which is no variable of the table");
        return *found;
    }

    // The unit, when the plan gives one, must be the table's: a plan written for other units
    // is not quietly read in these.
    std::string checkedUnit(const Json& object, const CQuorinMetDataItem& item) const {
        // The table's unit is returned even when the plan leaves the field out, so settings and
        // sweeps carry a unit in either case. For a variable without a unit the plan may give only
        // an empty text.
        const std::string unit = unitText(item.Unit);
        if (object.contains("unit") && text(object, "unit", true) != unit)
            fail("unit", "is \"" + text(object, "unit", true) + "\", but " + item.VarName +
                             " is in " + (unit.empty() ? "no unit" : "\"" + unit + "\""));
        return unit;
    }

    // Two rules for a value the plan writes: the variable must be settable, and the value must lie
    // within the clip limits, bounds included. In the default table ISense fails the first because
    // its Control is 0, and 1200 for ISetMax fails the second because its limit is 1199.
    void checkSettable(const CQuorinMetDataItem& item, double value, const char* field) const {
        if (item.Control == 0)
            fail(field, item.VarName + " is measured, not set");
        if (value < item.ValueMinClip || value > item.ValueMaxClip)
            fail(field, jsonNumberText(value) + " is outside " + jsonNumberText(item.ValueMinClip) +
                            " to " + jsonNumberText(item.ValueMaxClip) + " " + unitText(item.Unit) +
                            " of " + item.VarName);
    }

    // Serves both the "values" of a set step and the "set" of a run; field says which one a fault
    // of the list itself names. The entries keep their order, and an empty list is accepted.
    std::vector<PlanSetting> settings(const Json& list, const char* field) const {
        if (!list.is_array())
            fail(field, "is not a list");
        std::vector<PlanSetting> settings;
        for (const Json& entry : list) {
            if (!entry.is_object())
                fail(field, "holds an entry that is not an object");
            allowOnly(entry, {"variable", "value", "unit"});
            PlanSetting setting;
            setting.Name = text(entry, "variable", true);
            // The variable is looked up before the value is judged, as both its unit and its
            // limits come from the table.
            const CQuorinMetDataItem& item = variable(setting.Name, "variable");
            setting.Value = number(entry, "value");
            setting.Unit = checkedUnit(entry, item);
            checkSettable(item, setting.Value, "value");
            settings.push_back(setting);
        }
        return settings;
    }

    std::vector<PlanLimit> limits(const Json& list, const StepKind kind) const {
        if (!list.is_array())
            fail("limits", "is not a list");
        std::vector<PlanLimit> limits;
        for (const Json& entry : list) {
            if (!entry.is_object())
                fail("limits", "holds an entry that is not an object");
            allowOnly(entry, {"figure", "variable", "min", "max"});
            PlanLimit limit;
            // Equal answers mean that both fields are there or both are missing; exactly one has
            // to be given.
            if (entry.contains("figure") == entry.contains("variable"))
                fail("limits", "an entry names neither or both of \"figure\" and \"variable\"");
            limit.OnVariable = entry.contains("variable");
            if (limit.OnVariable) {
                limit.Key = text(entry, "variable", true);
                // Called only for its fault when the name is unknown. A measured variable is fine
                // here, since a limit reads the value and does not set it.
                variable(limit.Key, "variable");
            } else {
                limit.Key = text(entry, "figure", true);
                checkFigure(limit.Key, kind);
            }
            if (entry.contains("min"))
                limit.Min = number(entry, "min");
            if (entry.contains("max"))
                limit.Max = number(entry, "max");
            // A limit without a bound would pass whatever the run gives, so it is refused.
            if (!limit.Min && !limit.Max)
                fail("limits", "the limit on " + limit.Key + " has neither \"min\" nor \"max\"");
            // Equal bounds are allowed and ask for exactly that value.
            if (limit.Min && limit.Max && *limit.Min > *limit.Max)
                fail("min", "is above \"max\" for " + limit.Key);
            limits.push_back(limit);
        }
        return limits;
    }

    // Figures belong to a run, so the step's kind is first turned into its run kind, and the key
    // is then looked for among that run's keys.
    void checkFigure(const std::string& key, StepKind kind) const {
        std::optional<RunKind> run;
        if (kind == StepKind::Ambient)
            run = RunKind::AmbientRes;
        else if (kind == StepKind::CurrentVoltage)
            run = RunKind::CurrentVoltage;
        else if (kind == StepKind::Transient)
            run = RunKind::Transient;
        // Set and wait steps end here. Repeats and sweeps do not get this far, because pass()
        // refuses their "limits" field.
        if (!run)
            fail("figure", "the " + StepName + " step has no run and so no figures");
        // Collects the keys passed over, so that a failed search can list every valid one in its
        // message.
        std::string known;
        for (const std::string& figure : figureKeysOf(*run)) {
            if (figure == key)
                return;
            known += (known.empty() ? "" : ", ") + figure;
        }
        fail("figure", "\"" + key + "\" is no figure of the " + StepName + " run (" + known + ")");
    }

    // Reads a list of steps and calls itself again through step() and pass() for the inner steps
    // of a repeat or sweep. An empty list is returned as such; the callers refuse it.
    std::vector<PlanStep> steps(const Json& list, const std::string& within, int depth) {
        if (!list.is_array())
            fail("steps", "is not a list");
        std::vector<PlanStep> steps;
        // Remembered so that faults found after this list are told at the surrounding step. When a
        // fault is thrown nothing needs restoring, as it already holds its own copy of the place.
        const std::string outerPlace = Place;
        const std::string outerName = StepName;
        for (size_t i = 0; i < list.size(); ++i) {
            // With within "2." and i = 2 this gives "2.3".
            Place = within + std::to_string(i + 1);
            steps.push_back(step(list[i], depth));
            Place = outerPlace;
            StepName = outerName;
        }
        return steps;
    }

    PlanStep step(const Json& entry, int depth) {
        StepName = "";
        if (!entry.is_object())
            fail("", "is not a JSON object");
        // The kind is read before the other fields are checked, because it decides which fields
        // are allowed.
        StepName = text(entry, "step", true);
        const std::optional<StepKind> kind = stepKindNamed(StepName);
        if (!kind)
            fail("step", "\"" + StepName +
                             "\" is no step (set, ambient, cv, transient, wait, repeat, sweep)");
        PlanStep step;
        step.Kind = *kind;
        // Each kind names its own fields, so "seconds" in a set step is a fault and is not
        // ignored. A new kind needs a case here, in stepKindName and in expandStep, and a place in
        // the list of stepKindNamed.
        switch (step.Kind) {
            case StepKind::Set:
                allowOnly(entry, {"step", "values", "limits"});
                step.Settings = settings(required(entry, "values"), "values");
                break;
            case StepKind::Ambient:
            case StepKind::CurrentVoltage:
            case StepKind::Transient:
                allowOnly(entry, {"step", "set", "limits"});
                // A run may go without settings, unlike a set step, whose "values" are required.
                if (entry.contains("set"))
                    step.Settings = settings(entry.at("set"), "set");
                break;
            case StepKind::Wait:
                allowOnly(entry, {"step", "seconds", "until", "limits"});
                wait(entry, step);
                break;
            case StepKind::Repeat:
            case StepKind::Sweep:
                pass(entry, step, depth);
                break;
        }
        // Reached with "limits" only by plain steps: for repeats and sweeps pass() has already
        // refused the field.
        if (entry.contains("limits"))
            step.Limits = limits(entry.at("limits"), step.Kind);
        return step;
    }

    // Fills either WaitS or Until, so whether Until holds a value tells the two kinds of wait
    // apart.
    void wait(const Json& entry, PlanStep& step) const {
        if (entry.contains("seconds") == entry.contains("until"))
            fail("", "a wait step takes either \"seconds\" or \"until\"");
        if (entry.contains("seconds")) {
            step.WaitS = positive(entry, "seconds", kMaxWaitS);
            return;
        }
        const Json& until = entry.at("until");
        if (!until.is_object())
            fail("until", "is not a JSON object");
        allowOnly(until,
                  {"variable", "target", "tolerance", "unit", "hold_seconds", "timeout_seconds"});
        WaitUntil condition;
        condition.Variable = text(until, "variable", true);
        // One unit covers both target and tolerance. There is no check that the variable can be
        // set, so a wait may watch a measured one.
        checkedUnit(until, variable(condition.Variable, "variable"));
        condition.Target = number(until, "target");
        // No upper bound applies, and 0 asks for the target exactly.
        condition.Tolerance = positive(until, "tolerance", HUGE_VAL);
        condition.HoldS = positive(until, "hold_seconds", kMaxWaitS);
        condition.TimeoutS = positive(until, "timeout_seconds", kMaxWaitS);
        // The value could never hold long enough before the timeout. Equal times are accepted.
        if (condition.TimeoutS < condition.HoldS)
            fail("timeout_seconds", "is shorter than \"hold_seconds\"");
        step.Until = condition;
    }

    // Reads a repeat or sweep together with its inner steps.
    void pass(const Json& entry, PlanStep& step, int depth) {
        // Top steps come with depth 0 and inner ones with 1, so a repeat or sweep can hold only
        // plain steps. This also bounds the recursion and keeps places to two numbers.
        if (depth > 0)
            fail("step", "a " + StepName + " inside a repeat or sweep nests too deep");
        if (step.Kind == StepKind::Repeat) {
            allowOnly(entry, {"step", "times", "steps"});
            const Json& times = required(entry, "times");
            // The range is tested on 64 bits before the value is taken as int. 4294967297 cut to
            // 32 bits could otherwise pass as 1.
            if (!times.is_number_integer() || times.get<int64_t>() < 1 ||
                times.get<int64_t>() > kMaxRepeat)
                fail("times", "is not a whole number from 1 to " + std::to_string(kMaxRepeat));
            step.Times = times.get<int>();
        } else {
            allowOnly(entry, {"step", "variable", "unit", "values", "range", "steps"});
            step.SweepVariable = text(entry, "variable", true);
            const CQuorinMetDataItem& item = variable(step.SweepVariable, "variable");
            step.SweepUnit = checkedUnit(entry, item);
            step.SweepValues = sweepValues(entry);
            // Every value is checked while reading, so one value out of range refuses the plan
            // before anything runs. The fault names the field the values came from.
            for (const double value : step.SweepValues)
                checkSettable(item, value, entry.contains("values") ? "values" : "range");
        }
        const std::string place = Place;
        const std::string name = StepName;
        // The dot makes the inner places "2.1", "2.2"; the deeper depth is what forbids another
        // repeat or sweep there.
        step.Steps = steps(required(entry, "steps"), Place + ".", depth + 1);
        Place = place;
        StepName = name;
        if (step.Steps.empty())
            fail("steps", "holds no step");
    }

    // Gives the values in the order they are to run, from a written list or from a range.
    std::vector<double> sweepValues(const Json& entry) const {
        if (entry.contains("values") == entry.contains("range"))
            fail("", "a sweep takes either \"values\" or \"range\"");
        std::vector<double> values;
        if (entry.contains("values")) {
            const Json& list = entry.at("values");
            // An empty list is refused because the sweep would then do nothing.
            if (!list.is_array() || list.empty() || list.size() > kMaxSweepValues)
                fail("values",
                     "is not a list of 1 to " + std::to_string(kMaxSweepValues) + " numbers");
            for (const Json& value : list) {
                if (!value.is_number() || !std::isfinite(value.get<double>()))
                    fail("values", "holds an entry that is not a finite number");
                values.push_back(value.get<double>());
            }
            return values;
        }
        const Json& range = entry.at("range");
        if (!range.is_object())
            fail("range", "is not a JSON object");
        allowOnly(range, {"from", "to", "step"});
        const double from = number(range, "from");
        const double to = number(range, "to");
        const double step = number(range, "step");
        // A zero step is caught before the division. A negative quotient means that the step
        // points away from "to"; 5 to 1 needs a step below 0. Equal ends give 0 and so a single
        // value.
        if (step == 0 || (to - from) / step < 0)
            fail("step", "does not lead from \"from\" to \"to\"");
        // A step that does not divide the range evenly still ends at "to" within rounding.
        const double count = std::floor((to - from) / step + 1e-9) + 1;
        // Compared as a double before the cast below, since a tiny step can give a count that no
        // int holds.
        if (count > static_cast<double>(kMaxSweepValues))
            fail("range", "gives more than " + std::to_string(kMaxSweepValues) + " values");
        // Each value is computed from the start, so rounding errors do not add up. For 0 to 0.3 by
        // 0.1 the quotient falls just short of 3; the 1e-9 lifts it over, giving four values. A
        // range of 10 to 25 by 10 gives 10 and 20.
        for (int i = 0; i < static_cast<int>(count); ++i)
            values.push_back(from + i * step);
        return values;
    }

    const VariableLookup& Variables;
    std::string Place;     // the step being read, "2.3"
    std::string StepName;  // its kind's name as the file spells it
};

// How many actions the steps expand to (a run with settings counts once for each).
double actionCount(const std::vector<PlanStep>& steps) {
    // Counted as a double, so large products cannot overflow. A sweep adds one Set action for each
    // value: three values over two plain steps make 3 * (1 + 2) = 9, as many as expandPlan
    // appends.
    double count = 0;
    for (const PlanStep& step : steps) {
        if (step.Kind == StepKind::Repeat)
            count += step.Times * actionCount(step.Steps);
        else if (step.Kind == StepKind::Sweep)
            count += static_cast<double>(step.SweepValues.size()) * (1 + actionCount(step.Steps));
        else
            count += 1;
    }
    return count;
}

// The JSON reader descends once per bracket: a deeper text is refused before it is parsed, so
// no plan file can exhaust the stack.
constexpr int kMaxJsonDepth = 32;

// A single pass over the text that only counts open brackets. Whether they match is left to the
// parser.
bool nestsTooDeep(std::string_view text) {
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // Skips the character after a backslash, so an escaped quote does not end the string.
            // Brackets inside strings are not counted.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // 32 open brackets are accepted; the 33rd ends the scan.
            if (++depth > kMaxJsonDepth)
                return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

// Builds for example: name, step 2.3, field "value": is not a number. Parts the fault leaves empty
// are left out.
std::string faultText(const std::string& name, const PlanFault& fault) {
    std::string text = name;
    if (!fault.Step.empty())
        text += ", step " + fault.Step;
    if (!fault.Field.empty())
        text += ", field \"" + fault.Field + "\"";
    return text + ": " + fault.What;
}

}  // namespace

const char* stepKindName(StepKind kind) {
    switch (kind) {
        case StepKind::Set:
            return "set";
        case StepKind::Ambient:
            return "ambient";
        case StepKind::CurrentVoltage:
            return "cv";
        case StepKind::Transient:
            return "transient";
        case StepKind::Wait:
            return "wait";
        case StepKind::Repeat:
            return "repeat";
        case StepKind::Sweep:
            return "sweep";
    }
    // Every enumerator returns above; this covers a value that is none of them.
    return "";
}

// Compares against stepKindName, so each spelling is written once and the two directions agree.
// The match is case sensitive.
std::optional<StepKind> stepKindNamed(const std::string& name) {
    for (const StepKind kind :
         {StepKind::Set, StepKind::Ambient, StepKind::CurrentVoltage, StepKind::Transient,
          StepKind::Wait, StepKind::Repeat, StepKind::Sweep})
        if (name == stepKindName(kind))
            return kind;
    return std::nullopt;
}

// The stages run in a fixed order: bracket depth, JSON syntax, meaning of the fields, number of
// actions. Each relies on the one before, and the first to fail sets Problem and ends the work.
// ProblemStep and ProblemField are filled only for a fault the reader found.
PlanRead parsePlanText(const std::string& name, std::string_view text,
                       const VariableLookup& variables) {
    PlanRead read;
    if (nestsTooDeep(text)) {
        read.Problem = name + ": nests brackets deeper than " + std::to_string(kMaxJsonDepth);
        return read;
    }
    Json root;
    try {
        root = Json::parse(text);
    } catch (const Json::parse_error& error) {
        read.Problem = name + ": not JSON: the text breaks off or goes wrong at byte " +
                       std::to_string(error.byte);
        return read;
    } catch (const Json::out_of_range&) {
        // The parser throws this for a number beyond the range of a double, such as 1e999.
        read.Problem = name + ": holds a number too large to read";
        return read;
    }
    try {
        read.Read = Reader(variables).plan(root);
    } catch (const PlanFault& fault) {
        read.Read = {};
        read.Problem = faultText(name, fault);
        read.ProblemStep = fault.Step;
        read.ProblemField = fault.Field;
        return read;
    }
    // Counted from the steps without building the actions, so an oversized plan is refused before
    // expandPlan has to allocate its list.
    if (actionCount(read.Read.Steps) > static_cast<double>(kMaxPlanActions)) {
        // The plan itself was read without fault, so it is cleared here to keep the caller from
        // getting a plan along with a problem.
        read.Read = {};
        read.Problem = name + ": the plan expands to more than " + std::to_string(kMaxPlanActions) +
                       " actions";
    }
    return read;
}

// Gives FindVariable the one-argument form the reader calls; the search runs over the default
// device's list as it stands at the time of the call.
const CQuorinMetDataItem* tableVariable(const std::string& name) {
    return FindVariable(name);
}

// An empty result means success and that bytes holds the file; otherwise it is the message to
// show. kMaxPlanBytes is handed on as the size limit of the read.
std::string readPlanBytes(const std::string& path, std::string& bytes) {
    const platform::FileFailure failure = platform::readWholeFile(path, kMaxPlanBytes, bytes);
    return failure.failed() ? platform::readFailureMessage(path, failure) : std::string();
}

// Reading and parsing report alike through Problem, and the path serves as the name at the head of
// the parser's messages.
PlanRead readPlanFile(const std::string& path, const VariableLookup& variables) {
    std::string bytes;
    if (std::string problem = readPlanBytes(path, bytes); !problem.empty()) {
        PlanRead read;
        read.Problem = std::move(problem);
        return read;
    }
    return parsePlanText(path, bytes, variables);
}
