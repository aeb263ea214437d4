// Fonts by Windows family name.
#include "ui/Fonts.h"

namespace {

// The static's initialiser runs on the first call and never again, so however many fonts are asked
// for, each substitution is added to Qt's list once.
void installSubstitutions() {
    static const bool installed = [] {
        QFont::insertSubstitution("Arial", "Liberation Sans");
        QFont::insertSubstitution("Arial Narrow", "Liberation Sans Narrow");
        return true;
    }();
    (void)installed;
}

}  // namespace

QFont windowsFont(const char* family, int pixelSize, bool bold) {
    installSubstitutions();
    QFont font(family);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}
