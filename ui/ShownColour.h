// One colour of a widget's palette, set only when it changes.
#pragma once

#include <QColor>
#include <QPalette>
#include <QWidget>

// Keeps the colour it last set: reading it back from the widget's palette first asks whether the
// widget's window is active, and the pages and panels ask every tick.
class ShownColour {
public:
    explicit ShownColour(QPalette::ColorRole role) : Role(role) {}

    void show(QWidget* widget, const QColor& colour) {
        if (colour == Shown)
            return;
        Shown = colour;
        QPalette palette = widget->palette();
        palette.setColor(Role, colour);
        widget->setPalette(palette);
    }

private:
    QPalette::ColorRole Role;
    QColor Shown;  // invalid until the first show, so that one always sets
};
