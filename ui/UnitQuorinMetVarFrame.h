// The variable panel: one variable shown live in large type, set by keyboard or double click.
#pragma once

#include <QColor>
#include <QFontMetrics>
#include <QString>
#include <QWidget>
#include <cstdint>

#include "ui/ShownColour.h"

class CQuorinMetDataItem;
class QFrame;
class QLabel;
class QLineEdit;

class TQuorinMetVarFrame : public QWidget {
    Q_OBJECT

public:
    explicit TQuorinMetVarFrame(QWidget* parent);

    // Controls, by the names the panel gives them.
    QFrame* Panel1;    // background with the bevels
    QLabel* Label1;    // variable name
    QLabel* Label2;    // unit
    QLineEdit* Edit1;  // value box

    CQuorinMetDataItem* Variable = nullptr;  // not owned
    TQuorinMetVarFrame* PrevPanel = nullptr;
    TQuorinMetVarFrame* NextPanel = nullptr;
    QColor TextColour;
    QColor PanelColour;
    int32_t EditHold = 0;  // ms left in edit mode; 0 when not editing
    // ms left in which a click keeps the value box as the operator found it: new readings do
    // not replace its text, so the selected text is what the first key replaces.
    int32_t ClickHold = 0;
    int32_t HoldStep;  // ms taken off EditHold per refresh
    int32_t BlinkPhase = 0;

    // Links this panel behind previous (when given) and shows the variable (or none).
    void bindVariable(TQuorinMetVarFrame* previous, CQuorinMetDataItem* variable);
    // Refreshes every panel of the chain, shown or hidden.
    void refreshChain();
    // The first panel of the chain.
    TQuorinMetVarFrame* firstInChain();

    // Name and unit labels, then the value.
    void showCaptions();
    // Puts the display text into the value box, sized to the text and ending at x = 230.
    void showValue();
    // Edit mode: swapped colours, the box spans 130 to 230, 5000 ms hold.
    void beginEdit();
    // Back to display; typed text is dropped.
    void endEdit();
    // Sets the variable from the typed text.
    void commitEdit();
    // Raised bevel and the keyboard focus.
    void select();
    // Ridge bevel; leaves edit mode.
    void deselect();
    // Selects this panel and deselects every other one of the chain.
    void selectInChain();
    // Once per tick: blink phase, edit hold count-down, new value and colours.
    void refresh();

    // A character typed into the value box; true when the panel consumed it (Enter, Escape).
    bool Edit1KeyPress(char32_t key);
    // A mouse button pressed on the background, a label or the value box.
    void Panel1MouseDown();
    // A double click on the value box: steps a discrete variable.
    void Edit1DblClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Colours of the value text and of the background behind panel and value box.
    void setColours(const QColor& valueText, const QColor& valueBackground,
                    const QColor& background);

    // Stands in for the invisible measuring label: measures value texts in the value box's font.
    QFontMetrics ValueMetrics;
    // Every tick asks again, and shaping a text to measure it costs more than the rest of the
    // refresh: the last answer is kept.
    QString MeasuredText;
    int MeasuredWidth = 0;
    ShownColour ValueText{QPalette::Text};
    ShownColour ValueBackground{QPalette::Base};
    ShownColour Background{QPalette::Window};
};
