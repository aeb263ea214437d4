// Data set files.
#include "store/DataSetFile.h"

void LoadDataSetFile(CQuorinMetDevice&, const std::string&) {}
