// The program-wide settings values, holding their defaults until the settings file is read.
#include "records/Settings.h"

CQuorinMetSettings Settings;
