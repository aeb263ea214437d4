// Which reading the heater resistance is: the variable ResSource chooses RDc or RAc.
#pragma once

// True when ResSource takes the AC resistance RAc; 0 takes the DC resistance RDc.
inline bool takesAcResistance(double resSource) {
    return resSource != 0;
}

// The name of the variable the heater resistance is taken from, "RDc" or "RAc".
inline const char* resistanceSourceName(double resSource) {
    return takesAcResistance(resSource) ? "RAc" : "RDc";
}
