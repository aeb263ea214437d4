// The program-wide settings values, holding their defaults until the settings file is read.
#include "core/Settings.h"

CQuorinMetSettings Settings;
