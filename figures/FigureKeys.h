// The keys of the figures each run kind gives, for whatever names a figure before a run has any.
#pragma once

#include <string>
#include <vector>

#include "records/RunKind.h"

// The keys of every figure a run of that kind may give, in the order they are shown.
const std::vector<std::string>& figureKeysOf(RunKind run);
