// The runs' short names.
#include "records/RunKind.h"

// Returns a string literal, never null: AmbientRes breaks out to the final return, which also
// serves values outside the enum.
const char* runKindName(RunKind run) {
    switch (run) {
        case RunKind::CurrentVoltage:
            return "cv";
        case RunKind::Transient:
            return "transient";
        case RunKind::AmbientRes:
            break;
    }
    return "ambient";
}
