// The program-wide device record, empty until the first table build.
#include "core/QuorinMetDevice.h"

CQuorinMetDevice QuorinMetDevice;
