// Data set files: the whole variable table as an INI file, one section per variable.
#pragma once

#include <string>

#include "core/QuorinMetDevice.h"

// Reads the file into every listed variable.
void LoadDataSetFile(CQuorinMetDevice& device, const std::string& fileName);
