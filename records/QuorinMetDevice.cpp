// The program-wide device record, empty until the first table build.
#include "records/QuorinMetDevice.h"

CQuorinMetDevice QuorinMetDevice;
