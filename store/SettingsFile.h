// The settings file next to the executable, holding the thirteen settings values.
#pragma once

class CQuorinMetVars {
public:
    // Writes all thirteen settings values to the settings file.
    void WriteAll();
};

// The program-wide settings file owner.
extern CQuorinMetVars QuorinMetVars;
