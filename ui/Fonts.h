// The Windows font names the window is designed with, resolved to their metric twins.
#pragma once

#include <QFont>

// A font by its Windows family name ("Arial", "Arial Narrow") and character height in pixels.
// The first call maps those families to Liberation Sans and Liberation Sans Narrow, which have
// the same metrics.
QFont windowsFont(const char* family, int pixelSize, bool bold = false);
