// get and set: variables by name, in the units of the table.
#pragma once

#include <string>
#include <vector>

#include "cli/ExitCodes.h"

class CQuorinMetDataItem;

// A value to write: the variable, the number and the NAME=VALUE text it was read from.
struct Assignment {
    CQuorinMetDataItem* Variable = nullptr;
    double Value = 0;
    std::string Text;
};

// The variables named (before the session starts, against the default table); tells what is
// wrong and gives kExitBadArguments when a name is unknown.
ExitCode findVariables(const std::vector<std::string>& names,
                       std::vector<CQuorinMetDataItem*>& variables);
// The NAME=VALUE texts read into assignments; bad names, texts that are not one finite number
// and variables the instrument does not hold give kExitBadArguments.
ExitCode readAssignments(const std::vector<std::string>& texts,
                         std::vector<Assignment>& assignments);

// Cycles until the instrument has answered for every variable that it holds, then prints each
// as NAME=VALUE (with json one object).
ExitCode getVariables(const std::vector<CQuorinMetDataItem*>& variables, bool json);
// Checks every value against the table as the session left it (the clip range, the 32-bit
// integer on the wire) and gives kExitBadArguments, writing nothing, when one is outside; then
// sets the values as an operator's entry would and cycles until each has been written. With
// json the values written are printed as one JSON object.
ExitCode setVariables(const std::vector<Assignment>& assignments, bool json);
