// The program-wide watchers of the link traffic.
#include "link/LinkLines.h"

platform::Observers<LinkLine> LinkLines;
