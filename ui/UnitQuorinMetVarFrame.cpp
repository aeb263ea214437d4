// The variable panel.
#include "ui/UnitQuorinMetVarFrame.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>

#include "control/Commands.h"
#include "control/Controller.h"
#include "model/QuorinMetDataItem.h"
#include "platform/CNumeric.h"
#include "platform/TickCount.h"
#include "platform/WrapDifference.h"
#include "ui/Fonts.h"
#include "ui/Text1252.h"

namespace {

const QRect kFrameRect(0, 0, 289, 56);
const QRect kPanelRect(0, 0, 280, 56);
const QRect kNameRect(2, 10, 115, 19);
const QRect kUnitRect(240, 28, 35, 19);
constexpr int kValueLeft = 130;
constexpr int kValueTop = 6;
constexpr int kValueWidth = 100;
constexpr int kValueHeight = 44;
constexpr int kValueRight = kValueLeft + kValueWidth;

constexpr int kCaptionPixels = 16;
constexpr int kValuePixels = 40;
constexpr int kFramePixels = 13;

constexpr uint32_t kBlinkPeriod = 1000;
constexpr uint32_t kBlinkDark = 500;  // phase 1 from here to the end of the period

constexpr char32_t kEnter = 13;
constexpr char32_t kEscape = 27;

// A Windows colour reference: 0x00BBGGRR.
QColor fromColorRef(uint32_t colorRef) {
    return QColor(colorRef & 0xFF, (colorRef >> 8) & 0xFF, (colorRef >> 16) & 0xFF);
}

const QColor kControlColour = fromColorRef(14219512);  // pale cream: the operator sets it
const QColor kReadingColour = fromColorRef(12621936);  // steel blue: the instrument reports it
const QColor kEmphasisColour(255, 0, 0);

// The Unicode omega stands in for the "W" of the Symbol font.
const QString kOhmSign(QChar(0x03A9));
constexpr const char* kOhmUnit = "Ohm";

QColor colourOfControl(int32_t control) {
    return control != 0 ? kControlColour : kReadingColour;
}

// The character a key press types, as the value box's key-press event sees it; 0 for keys that
// type nothing (arrows, Shift, ...).
char32_t typedCharacter(const QKeyEvent* key) {
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
        return kEnter;
    if (key->key() == Qt::Key_Escape)
        return kEscape;
    const QString text = key->text();
    return text.isEmpty() ? 0 : text.at(0).unicode();
}

}  // namespace

TQuorinMetVarFrame::TQuorinMetVarFrame(QWidget* parent)
    : QWidget(parent),
      Panel1(new QFrame(this)),
      Label1(new QLabel(Panel1)),
      Label2(new QLabel(Panel1)),
      Edit1(new QLineEdit(Panel1)),
      HoldStep(kTickInterval),
      ValueMetrics(windowsFont("Arial Narrow", kValuePixels)) {
    setGeometry(kFrameRect);
    setFont(windowsFont("Arial", kFramePixels));
    // Until a variable is bound the panel shows the window's own colours.
    TextColour = palette().color(QPalette::WindowText);
    PanelColour = palette().color(QPalette::Window);

    Panel1->setObjectName("Panel1");
    Panel1->setGeometry(kPanelRect);
    Panel1->setAutoFillBackground(true);

    const QFont captionFont = windowsFont("Arial", kCaptionPixels, true);
    Label1->setObjectName("Label1");
    Label1->setGeometry(kNameRect);
    Label1->setFont(captionFont);
    Label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label2->setObjectName("Label2");
    Label2->setGeometry(kUnitRect);
    Label2->setFont(captionFont);
    Label2->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    Edit1->setObjectName("Edit1");
    Edit1->setGeometry(kValueLeft, kValueTop, kValueWidth, kValueHeight);
    Edit1->setFont(windowsFont("Arial Narrow", kValuePixels));
    Edit1->setFrame(false);
    // The box is exactly as wide as its text: take back the line edit's own 2-pixel side
    // margins and the cursor's pixel so that the text neither scrolls nor loses its first column.
    Edit1->setTextMargins(-2, 0, -3, 0);

    // A click on a label reaches the background beneath it.
    Label1->setAttribute(Qt::WA_TransparentForMouseEvents);
    Label2->setAttribute(Qt::WA_TransparentForMouseEvents);
    Panel1->installEventFilter(this);
    Edit1->installEventFilter(this);
}

void TQuorinMetVarFrame::bindVariable(TQuorinMetVarFrame* previous, CQuorinMetDataItem* variable) {
    if (previous != nullptr) {
        PrevPanel = previous;
        previous->NextPanel = this;
    }
    Variable = variable;
    TextColour = palette().color(QPalette::WindowText);
    if (Variable != nullptr) {
        PanelColour = colourOfControl(Variable->Control);
        setToolTip(fromWin1252(Variable->Hint));
    }
    deselect();
    showCaptions();
}

void TQuorinMetVarFrame::refreshChain() {
    for (TQuorinMetVarFrame* panel = firstInChain(); panel != nullptr; panel = panel->NextPanel)
        panel->refresh();
}

TQuorinMetVarFrame* TQuorinMetVarFrame::firstInChain() {
    TQuorinMetVarFrame* panel = this;
    while (panel->PrevPanel != nullptr)
        panel = panel->PrevPanel;
    return panel;
}

void TQuorinMetVarFrame::showCaptions() {
    if (Variable == nullptr)
        return;
    const QString name = fromWin1252(Variable->VarName);
    Label1->setText(name);
    Edit1->setAccessibleName(name);
    Label2->setText(Variable->Unit == kOhmUnit ? kOhmSign : fromWin1252(Variable->Unit));
    showValue();
}

void TQuorinMetVarFrame::showValue() {
    if (Variable == nullptr)
        return;
    const QString text = fromWin1252(Variable->DisplayText());
    if (text != MeasuredText) {
        MeasuredText = text;
        MeasuredWidth = ValueMetrics.horizontalAdvance(text);
    }
    // An unchanged text is left alone, cursor and selection included.
    if (Edit1->text() != text)
        Edit1->setText(text);
    Edit1->setGeometry(kValueRight - MeasuredWidth, kValueTop, MeasuredWidth, kValueHeight);
}

void TQuorinMetVarFrame::beginEdit() {
    setColours(PanelColour, TextColour, PanelColour);
    Edit1->setGeometry(kValueLeft, kValueTop, kValueWidth, kValueHeight);
    EditHold = kEditHoldOff;
}

void TQuorinMetVarFrame::endEdit() {
    setColours(TextColour, PanelColour, PanelColour);
    EditHold = 0;
    ClickHold = 0;
    showValue();
}

void TQuorinMetVarFrame::commitEdit() {
    if (Variable == nullptr)
        return;
    const std::string text = toWin1252(Edit1->text());
    if (Variable->DiscVals != 0) {
        if (text == Variable->DiscLabel0)
            Commands.SetValue(*Variable, 0);
        else if (text == Variable->DiscLabel1)
            Commands.SetValue(*Variable, 1);
        else
            Commands.SetValue(*Variable, 0);
        return;
    }
    // A text that does not begin with a number, or whose number overflows, is no value: the
    // variable keeps the one it has.
    const char* end = nullptr;
    const double value = platform::parseDecimal(text.c_str(), &end);
    if (end != text.c_str() && !platform::overflowsFloat(text.c_str()))
        Commands.SetValue(*Variable, value);
}

void TQuorinMetVarFrame::select() {
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setLineWidth(2);
    Edit1->setFocus();
    // Focus by program selects the whole text, so typing replaces the value.
    Edit1->selectAll();
}

void TQuorinMetVarFrame::deselect() {
    // A raised outer and a lowered inner bevel, one pixel each: a ridge.
    Panel1->setFrameStyle(QFrame::Box | QFrame::Raised);
    Panel1->setLineWidth(1);
    Panel1->setMidLineWidth(0);
    endEdit();
}

void TQuorinMetVarFrame::selectInChain() {
    for (TQuorinMetVarFrame* panel = firstInChain(); panel != nullptr; panel = panel->NextPanel) {
        if (panel == this)
            panel->select();
        else
            panel->deselect();
    }
}

void TQuorinMetVarFrame::refresh() {
    BlinkPhase = platform::GetTickCount() % kBlinkPeriod > kBlinkDark ? 1 : 0;
    if (EditHold != 0) {
        EditHold -= HoldStep;
        if (EditHold <= 0)
            endEdit();
        return;
    }
    if (ClickHold != 0) {
        ClickHold -= HoldStep;
        if (ClickHold < 0)
            ClickHold = 0;
    }
    if (Variable == nullptr)
        return;
    CQuorinMetDataItem& item = *Variable;
    if (ClickHold == 0 && platform::wrapDifference(item.ChangeCount, item.ShownCount) > 0) {
        item.ShownCount = item.ChangeCount;
        // A value box still wholly selected stays so: the first key replaces the new value.
        const bool allSelected =
            !Edit1->text().isEmpty() && Edit1->selectedText().size() == Edit1->text().size();
        showValue();
        if (allSelected)
            Edit1->selectAll();
    }
    QColor valueColour = TextColour;
    if ((item.Status & kStatusOverload) != 0) {
        // FLASH lets the value vanish into the background in phase 1; EMPHASIZE wins over it.
        if ((item.OvlAction & kOvlFlash) != 0)
            valueColour = BlinkPhase ? PanelColour : TextColour;
        if ((item.OvlAction & kOvlEmphasize) != 0)
            valueColour = kEmphasisColour;
    }
    PanelColour = colourOfControl(item.Control);
    setColours(valueColour, PanelColour, PanelColour);
}

bool TQuorinMetVarFrame::Edit1KeyPress(char32_t key) {
    switch (key) {
        case kEnter:
            commitEdit();
            endEdit();
            return true;
        case kEscape:
            endEdit();
            return true;
        default:
            // Every key restarts the hold; the character then reaches the box as typed.
            beginEdit();
            return false;
    }
}

void TQuorinMetVarFrame::Panel1MouseDown() {
    selectInChain();
    Edit1->setFocus();
    // A reading arriving before the first key would put the text back unselected, and the
    // digits typed would be appended to it.
    ClickHold = kEditHoldOff;
}

void TQuorinMetVarFrame::Edit1DblClick() {
    selectInChain();
    Edit1->setFocus();
    ClickHold = kEditHoldOff;
    if (Variable == nullptr || Variable->DiscVals == 0)
        return;
    Commands.StepValue(*Variable);
    showValue();
}

bool TQuorinMetVarFrame::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress:
            if (watched == Edit1) {
                const char32_t key = typedCharacter(static_cast<QKeyEvent*>(event));
                if (key != 0)
                    return Edit1KeyPress(key);
            }
            break;
        case QEvent::MouseButtonPress:
            Panel1MouseDown();
            // The value box goes on to place its cursor; the background has nothing more to do.
            return watched == Panel1;
        case QEvent::MouseButtonDblClick:
            if (watched == Edit1)
                Edit1DblClick();
            break;
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}

void TQuorinMetVarFrame::setColours(const QColor& valueText, const QColor& valueBackground,
                                    const QColor& background) {
    ValueText.show(Edit1, valueText);
    ValueBackground.show(Edit1, valueBackground);
    Background.show(Panel1, background);
}
