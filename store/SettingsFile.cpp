// The settings file next to the executable.
#include "store/SettingsFile.h"

CQuorinMetVars QuorinMetVars;

void CQuorinMetVars::WriteAll() {}
