// Tests of the variable panel: placement, colours, blinking, edit mode, selection and stepping.
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <array>
#include <memory>
#include <ostream>

#include "UiFixture.h"
#include "ui/Fonts.h"
#include "ui/UnitQuorinMetVarFrame.h"

namespace {

// Checks the variable panel through its own widgets and the variable behind it. The fixture builds
// a chain of five panels without variables on a host widget that is never shown, and show() puts a
// variable of the global table on the first. Time passes only by hand: a test sets Now for the
// blinking and calls refresh() for the ticks, each of which takes 20 off a running hold. Keys and
// clicks come from QTest, and the results are read from texts, geometry and palettes and from the
// variable's Value, ChangeCount and ShownCount.
constexpr int kPanels = 5;
// Value boxes grow leftwards from this x: a text 60 wide starts at 170, and the edit box, 100
// wide, at 130.
constexpr int kValueRight = 230;
const QColor kCream(248, 248, 216);
const QColor kSteelBlue(112, 152, 192);
const QColor kRed(255, 0, 0);

// The colour helpers read the widgets' palettes instead of painted pixels, so the panels need not
// be on screen.
QColor valueTextColour(const TQuorinMetVarFrame& panel) {
    return panel.Edit1->palette().color(QPalette::Text);
}
QColor valueBackground(const TQuorinMetVarFrame& panel) {
    return panel.Edit1->palette().color(QPalette::Base);
}
QColor panelBackground(const TQuorinMetVarFrame& panel) {
    return panel.Panel1->palette().color(QPalette::Window);
}

// Base of all the suites here, including the parameterized ones. The panels are children of Host,
// which deletes them, so the array holds plain pointers and nothing is freed by hand.
class VarFrameTest : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        TQuorinMetVarFrame* previous = nullptr;
        for (auto& panel : Panels) {
            panel = new TQuorinMetVarFrame(&Host);
            // Passing the panel before it links the chain in both directions: this panel's
            // PrevPanel and the earlier one's NextPanel. The null variable leaves the panel
            // unbound until a test binds it.
            panel->bindVariable(previous, nullptr);
            previous = panel;
        }
    }

    // Binds the variable to the first panel, as the group choice does.
    TQuorinMetVarFrame& show(CQuorinMetDataItem& variable) {
        Panels[0]->bindVariable(nullptr, &variable);
        return *Panels[0];
    }

    // Plays count ticks without moving Now, so only the holds advance and the blink phase stays as
    // it was.
    void refreshTimes(TQuorinMetVarFrame& panel, int count) {
        for (int i = 0; i < count; ++i)
            panel.refresh();
    }

    QWidget Host;
    std::array<TQuorinMetVarFrame*, kPanels> Panels{};
};

TEST_F(VarFrameTest, SixtyPixelTextEndsAtTheRightEdgeOfTheValueBox) {
    CQuorinMetDataItem& variable = Variables.ResSource;
    variable.SetDiscLabels(2, "MIN", "MAXIMUM");
    variable.SetValue(0);
    // Checked first because the expected x of 170 holds only if MIN measures 60 pixels; with
    // another font the failure names the font and not the panel.
    ASSERT_EQ(QFontMetrics(windowsFont("Arial Narrow", 40)).horizontalAdvance("MIN"), 60)
        << "the measuring font is not Arial Narrow's metric twin";
    TQuorinMetVarFrame& panel = show(variable);

    EXPECT_EQ(panel.Edit1->text(), "MIN");
    EXPECT_EQ(panel.Edit1->geometry(), QRect(170, 6, 60, 44));
}

TEST_F(VarFrameTest, AnyValueTextIsSizedToItsWidthAndEndsAt230) {
    TQuorinMetVarFrame& panel = show(Variables.ISet);
    const QFontMetrics metrics(windowsFont("Arial Narrow", 40));
    for (const float value : {0.0f, 12.5f, 1199.0f}) {
        Variables.ISet.SetValue(value);
        panel.refresh();
        // Measured from the text actually shown, so the expected box follows the formatting of
        // each value and no width is fixed in the test.
        const int width = metrics.horizontalAdvance(panel.Edit1->text());
        EXPECT_EQ(panel.Edit1->text().toStdString(), Variables.ISet.DisplayText());
        EXPECT_EQ(panel.Edit1->x(), kValueRight - width) << value;
        EXPECT_EQ(panel.Edit1->width(), width) << value;
    }
}

TEST_F(VarFrameTest, ColoursFollowTheControlFlag) {
    struct Case {
        int32_t Control;
        QColor Colour;
    };
    for (const Case& c : {Case{1, kCream}, Case{0, kSteelBlue}}) {
        Variables.ISet.Control = c.Control;
        // Binding sets the colours at once, with no refresh between: cream for Control 1, steel
        // blue for 0. The refresh further down then has to notice the flipped flag by itself.
        TQuorinMetVarFrame& panel = show(Variables.ISet);
        EXPECT_EQ(panel.PanelColour, c.Colour) << c.Control;
        EXPECT_EQ(panelBackground(panel), c.Colour) << c.Control;
        EXPECT_EQ(valueBackground(panel), c.Colour) << c.Control;
        // The tick recomputes the colour when the flag changes later.
        Variables.ISet.Control = 1 - c.Control;
        panel.refresh();
        EXPECT_NE(panelBackground(panel), c.Colour) << c.Control;
    }
}

TEST_F(VarFrameTest, CaptionsShowNameUnitAndHint) {
    struct Case {
        CQuorinMetDataItem* Variable;
        QString Unit;
    };
    const Case cases[] = {
        {&Variables.RDc, QString(QChar(0x03A9))},
        {&Variables.VAc, "mV"},
        {&Variables.TempAmb, QString::fromUtf8("\u00B0C")},
    };
    for (const Case& c : cases) {
        // The same panel is bound again for each case, so the captions and the hint of the
        // previous variable have to be replaced.
        TQuorinMetVarFrame& panel = show(*c.Variable);
        EXPECT_EQ(panel.Label1->text().toStdString(), c.Variable->VarName);
        EXPECT_EQ(panel.Label2->text(), c.Unit);
        EXPECT_EQ(panel.toolTip().toStdString(), c.Variable->Hint);
    }
}

// An overloaded ISense (FLASH) at the given tick count.
struct BlinkCase {
    uint32_t Tick;
    int32_t OvlAction;
    // Phase 0 covers the ticks 0 to 500 of each 1000, phase 1 the ticks 501 to 999.
    int32_t Phase;
    bool Visible;  // text drawn in TextColour; otherwise in the background colour
    // Takes precedence over Visible, which is therefore not looked at in the cases with
    // kOvlEmphasize.
    bool Red;
};

// GoogleTest prints the parameter with this when a case fails, instead of its raw bytes.
std::ostream& operator<<(std::ostream& out, const BlinkCase& c) {
    return out << "tick " << c.Tick << ", OvlAction " << c.OvlAction;
}

class BlinkTest : public VarFrameTest, public ::testing::WithParamInterface<BlinkCase> {};

TEST_P(BlinkTest, OverloadColourFollowsPhaseAndAction) {
    const BlinkCase& c = GetParam();
    CQuorinMetDataItem& variable = Variables.ISense;
    variable.OvlAction = c.OvlAction;
    variable.SetValue(5000);
    // Without the overload status neither flash nor emphasis would be under test, so the case
    // stops here if 5000 does not raise it.
    ASSERT_NE(variable.Status & kStatusOverload, 0);
    TQuorinMetVarFrame& panel = show(variable);

    Now = c.Tick;
    panel.refresh();

    EXPECT_EQ(panel.BlinkPhase, c.Phase);
    // Red wins, then Visible decides. A hidden text is drawn in the panel's own colour: with
    // kOvlFlash at tick 501 the expected text colour is PanelColour.
    const QColor expected = c.Red ? kRed : c.Visible ? panel.TextColour : panel.PanelColour;
    EXPECT_EQ(valueTextColour(panel), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Phases, BlinkTest,
    ::testing::Values(BlinkCase{0, kOvlFlash, 0, true, false},
                      BlinkCase{500, kOvlFlash, 0, true, false},
                      BlinkCase{501, kOvlFlash, 1, false, false},
                      BlinkCase{999, kOvlFlash, 1, false, false},
                      BlinkCase{1000, kOvlFlash, 0, true, false},
                      // The tick count wraps at 2^32: 4294967295 % 1000 is 295.
                      BlinkCase{4294967295u, kOvlFlash, 0, true, false},
                      BlinkCase{500, kOvlEmphasize, 0, false, true},
                      BlinkCase{501, kOvlEmphasize, 1, false, true},
                      BlinkCase{500, kOvlFlash | kOvlEmphasize, 0, false, true},
                      BlinkCase{501, kOvlFlash | kOvlEmphasize, 1, false, true}));

TEST_F(VarFrameTest, WithoutOverloadTheValueKeepsTheTextColourInBothPhases) {
    CQuorinMetDataItem& variable = Variables.ISense;
    variable.SetValue(10);
    ASSERT_EQ(variable.Status & kStatusOverload, 0);
    TQuorinMetVarFrame& panel = show(variable);
    // The two ticks lie on either side of the phase change, so a value that blinked without an
    // overload would fail at 501.
    for (const uint32_t tick : {500u, 501u}) {
        Now = tick;
        panel.refresh();
        EXPECT_EQ(valueTextColour(panel), panel.TextColour) << tick;
    }
}

TEST_F(VarFrameTest, TypedDigitIsDroppedAfterFiveSecondsWithNothingSet) {
    TQuorinMetVarFrame& panel = show(Variables.ISet);
    const QString shown = panel.Edit1->text();
    const QRect displayRect = panel.Edit1->geometry();
    // ChangeCount is compared as well as the value, because setting the same number again would
    // leave Value alone but raise the count.
    const int32_t changes = Variables.ISet.ChangeCount;

    QTest::keyClick(panel.Edit1, Qt::Key_7);

    EXPECT_EQ(panel.EditHold, 5000);
    EXPECT_TRUE(panel.Edit1->text().contains('7'));
    // While editing, the box has a fixed width of 100 instead of the text's own and still ends at
    // 230; text and background colours are swapped.
    EXPECT_EQ(panel.Edit1->geometry(), QRect(130, 6, 100, 44));
    EXPECT_EQ(valueTextColour(panel), panel.PanelColour);
    EXPECT_EQ(valueBackground(panel), panel.TextColour);

    // 249 ticks of 20 use up 4980 of the 5000, so the edit is still open with 20 left and the next
    // refresh ends it.
    refreshTimes(panel, 249);
    EXPECT_EQ(panel.EditHold, 20);
    EXPECT_TRUE(panel.Edit1->text().contains('7'));

    panel.refresh();
    EXPECT_EQ(panel.EditHold, 0);
    EXPECT_EQ(panel.Edit1->text(), shown);
    EXPECT_EQ(panel.Edit1->geometry(), displayRect);
    EXPECT_EQ(valueBackground(panel), panel.PanelColour);
    EXPECT_EQ(Variables.ISet.ChangeCount, changes);
    EXPECT_FLOAT_EQ(Variables.ISet.Value, 2.5f);
}

TEST_F(VarFrameTest, EveryKeyRestartsTheHold) {
    TQuorinMetVarFrame& panel = show(Variables.ISet);
    QTest::keyClick(panel.Edit1, Qt::Key_1);
    // 200 ticks leave 1000 of the first hold. Without the restart by Backspace, the 249 ticks
    // after it would end the edit long before their last.
    refreshTimes(panel, 200);
    QTest::keyClick(panel.Edit1, Qt::Key_Backspace);
    EXPECT_EQ(panel.EditHold, 5000);
    refreshTimes(panel, 249);
    EXPECT_EQ(panel.EditHold, 20);
}

TEST_F(VarFrameTest, ValuesArrivingDuringEditAreShownAfterIt) {
    TQuorinMetVarFrame& panel = show(Variables.ISet);
    QTest::keyClick(panel.Edit1, Qt::Key_1);
    // A reading that arrives in mid-edit changes the variable but not the text being typed.
    Variables.ISet.SetValue(33);
    panel.refresh();
    EXPECT_NE(panel.Edit1->text().toStdString(), Variables.ISet.DisplayText());

    // Escape leaves the edit without setting anything, so the 33 that arrived meanwhile survives
    // and is what the panel shows next.
    QTest::keyClick(panel.Edit1, Qt::Key_Escape);
    panel.refresh();
    EXPECT_EQ(panel.EditHold, 0);
    EXPECT_EQ(panel.Edit1->text().toStdString(), Variables.ISet.DisplayText());
    EXPECT_EQ(Variables.ISet.ShownCount, Variables.ISet.ChangeCount);
}

// "40" typed into GenFreq after a click sent GenFreq=2540: a reading arriving between the click
// and the first key put the text back unselected, and the digits were appended to it.
TEST_F(VarFrameTest, ReadingsAfterAClickLeaveTheSelectedTextToBeReplaced) {
    TQuorinMetVarFrame& panel = show(Variables.ISet);
    // Called directly, so only the panel's own reaction runs and the selection has to be made by
    // hand in the next line.
    panel.Panel1MouseDown();
    panel.Edit1->selectAll();  // what the click does on screen
    const QString clicked = panel.Edit1->text();

    Variables.ISet.SetValue(25);
    refreshTimes(panel, 10);
    EXPECT_EQ(panel.Edit1->text(), clicked) << "the text the operator clicked stays";
    EXPECT_EQ(panel.Edit1->selectedText(), clicked) << "and stays selected";

    // The first digit replaces the selected text, and the value becomes 40; had the selection been
    // lost, the digits would have joined the old text.
    QTest::keyClicks(panel.Edit1, "40");
    QTest::keyClick(panel.Edit1, Qt::Key_Return);
    EXPECT_FLOAT_EQ(Variables.ISet.Value, 40.0f);
}

TEST_F(VarFrameTest, ClickHoldEndsWithTheTextStillSelected) {
    TQuorinMetVarFrame& panel = show(Variables.ISet);
    panel.Panel1MouseDown();
    panel.Edit1->selectAll();
    Variables.ISet.SetValue(25);
    // 250 ticks run the click hold out. The new value then goes into the box, and the panel has to
    // select it again, since replacing a line edit's text drops the selection.
    refreshTimes(panel, 250);
    EXPECT_EQ(panel.ClickHold, 0);
    EXPECT_EQ(panel.Edit1->text().toStdString(), Variables.ISet.DisplayText())
        << "a panel left alone shows live values again";
    EXPECT_EQ(panel.Edit1->selectedText(), panel.Edit1->text()) << "typing still replaces";

    QTest::keyClick(panel.Edit1, Qt::Key_5);
    QTest::keyClick(panel.Edit1, Qt::Key_Return);
    EXPECT_FLOAT_EQ(Variables.ISet.Value, 5.0f);
}

// Typed is entered over the value Before, and After is what the variable holds once Enter is
// pressed.
struct CommitCase {
    const char* Typed;
    float Before;
    float After;
    bool Set;  // whether a value was set (ChangeCount rose)
};

std::ostream& operator<<(std::ostream& out, const CommitCase& c) {
    return out << "\"" << c.Typed << "\" over " << c.Before;
}

class ContinuousCommitTest : public VarFrameTest,
                             public ::testing::WithParamInterface<CommitCase> {};

TEST_P(ContinuousCommitTest, EnterSetsTheLeadingNumber) {
    const CommitCase& c = GetParam();
    CQuorinMetDataItem& variable = Variables.ISet;
    variable.SetValue(c.Before);
    TQuorinMetVarFrame& panel = show(variable);
    panel.Panel1MouseDown();
    // Taken after Before is set, so the difference below counts the commit alone and tells a value
    // that was set from a text that was refused.
    const int32_t changes = variable.ChangeCount;

    QTest::keyClicks(panel.Edit1, c.Typed);
    QTest::keyClick(panel.Edit1, Qt::Key_Return);

    EXPECT_FLOAT_EQ(variable.Value, c.After);
    EXPECT_EQ(variable.ChangeCount - changes, c.Set ? 1 : 0);
    EXPECT_EQ(panel.EditHold, 0);
    EXPECT_EQ(panel.Edit1->text().toStdString(), variable.DisplayText());
}

// The number has to open the text, though a leading blank is skipped and whatever follows is
// ignored: " -3e1x" gives -3e1 = -30. "mA 12" opens with letters and "." has no digit, so both
// leave the value and ChangeCount as they were.
INSTANTIATE_TEST_SUITE_P(Texts, ContinuousCommitTest,
                         ::testing::Values(CommitCase{"12.5", 2.5f, 12.5f, true},
                                           CommitCase{"12.5 mA", 2.5f, 12.5f, true},
                                           CommitCase{" -3e1x", 2.5f, -30.0f, true},
                                           CommitCase{"0", 2.5f, 0.0f, true},
                                           CommitCase{"abc", 2.5f, 2.5f, false},
                                           CommitCase{"mA 12", 7.0f, 7.0f, false},
                                           CommitCase{".", 7.0f, 7.0f, false}));

class DiscreteCommitTest : public VarFrameTest, public ::testing::WithParamInterface<CommitCase> {};

TEST_P(DiscreteCommitTest, EnterSetsTheStateOfTheExactLabel) {
    const CommitCase& c = GetParam();
    CQuorinMetDataItem& variable = Variables.HVConEna;  // labels "OFF" and "ON"
    variable.SetValue(c.Before);
    TQuorinMetVarFrame& panel = show(variable);
    panel.Panel1MouseDown();

    QTest::keyClicks(panel.Edit1, c.Typed);
    QTest::keyClick(panel.Edit1, Qt::Key_Return);

    EXPECT_FLOAT_EQ(variable.Value, c.After);
}

// The label is compared with its case: "ON" gives 1, while "on" gives 0. "1" is taken as a label
// and not as a number, so it gives 0 too.
INSTANTIATE_TEST_SUITE_P(Labels, DiscreteCommitTest,
                         ::testing::Values(CommitCase{"ON", 0.0f, 1.0f, true},
                                           CommitCase{"on", 1.0f, 0.0f, true},
                                           CommitCase{"OFF", 1.0f, 0.0f, true},
                                           CommitCase{"1", 1.0f, 0.0f, true}));

TEST_F(VarFrameTest, DiscreteValueShowsItsLabelNearZeroAndOne) {
    struct Case {
        float Value;
        const char* Text;
    };
    TQuorinMetVarFrame& panel = show(Variables.HVConEna);
    // 0.05 and 0.95 are close enough to 0 and 1 to show their labels; 0.5 is neither and shows an
    // empty text, whose box still ends at 230.
    for (const Case& c : {Case{0.05f, "OFF"}, Case{0.95f, "ON"}, Case{0.5f, ""}}) {
        Variables.HVConEna.SetValue(c.Value);
        panel.refresh();
        EXPECT_EQ(panel.Edit1->text(), c.Text) << c.Value;
        EXPECT_EQ(panel.Edit1->x() + panel.Edit1->width(), kValueRight) << c.Value;
    }
}

// Element i of Values and Texts is the state expected after double click i + 1, starting from
// state 0.
struct SteppingCase {
    int32_t DiscVals;
    std::array<float, 4> Values;
    std::array<const char*, 4> Texts;
};

std::ostream& operator<<(std::ostream& out, const SteppingCase& c) {
    return out << "DiscVals " << c.DiscVals;
}

class SteppingTest : public VarFrameTest, public ::testing::WithParamInterface<SteppingCase> {};

TEST_P(SteppingTest, DoubleClickStepsThroughTheStates) {
    const SteppingCase& c = GetParam();
    CQuorinMetDataItem& variable = Variables.ResSource;
    variable.SetDiscLabels(c.DiscVals, "RDc", "RAc");
    variable.SetValue(0);
    TQuorinMetVarFrame& panel = show(variable);

    for (size_t i = 0; i < c.Values.size(); ++i) {
        // No refresh follows, so the double click itself has to bring the new label into the box.
        QTest::mouseDClick(panel.Edit1, Qt::LeftButton);
        EXPECT_FLOAT_EQ(variable.Value, c.Values[i]) << "double click " << i + 1;
        EXPECT_EQ(panel.Edit1->text(), c.Texts[i]) << "double click " << i + 1;
    }
}

// Each step adds one and wraps at DiscVals: two states give 1, 0, 1, 0 and three give 1, 2, 0, 1.
// Only two labels are set, so state 2 shows an empty text.
INSTANTIATE_TEST_SUITE_P(
    States, SteppingTest,
    ::testing::Values(SteppingCase{2, {1, 0, 1, 0}, {"RAc", "RDc", "RAc", "RDc"}},
                      SteppingCase{3, {1, 2, 0, 1}, {"RAc", "", "RDc", "RAc"}}));

TEST_F(VarFrameTest, DoubleClickOnAContinuousVariableOnlySelects) {
    TQuorinMetVarFrame& panel = show(Variables.ISet);
    const int32_t changes = Variables.ISet.ChangeCount;
    QTest::mouseDClick(panel.Edit1, Qt::LeftButton);
    EXPECT_EQ(Variables.ISet.ChangeCount, changes);
    // A line width of 2 marks the selected panel, so the double click did arrive although nothing
    // was set.
    EXPECT_EQ(panel.Panel1->lineWidth(), 2);
}

TEST_F(VarFrameTest, ClickingPanel3EndsPanel5sEditWithoutSettingAnything) {
    for (int k = 0; k < kPanels; ++k)
        Panels[k]->bindVariable(nullptr, QuorinMetDevice.Items[k + 2]);
    TQuorinMetVarFrame& editing = *Panels[4];
    CQuorinMetDataItem& edited = *editing.Variable;
    const QString shown = editing.Edit1->text();
    const int32_t changes = edited.ChangeCount;
    QTest::keyClick(editing.Edit1, Qt::Key_4);
    // If the key had not opened an edit, the later check for a hold of 0 would pass without
    // proving anything.
    ASSERT_EQ(editing.EditHold, 5000);

    QTest::mouseClick(Panels[2]->Panel1, Qt::LeftButton, {}, QPoint(20, 40));

    EXPECT_EQ(editing.EditHold, 0);
    EXPECT_EQ(editing.Edit1->text(), shown);
    EXPECT_EQ(edited.ChangeCount, changes);
    // Exactly one panel of the chain is selected, drawn as a Panel of width 2; the others go back
    // to a Box of width 1.
    for (int k = 0; k < kPanels; ++k) {
        const bool selected = k == 2;
        EXPECT_EQ(Panels[k]->Panel1->frameShape(), selected ? QFrame::Panel : QFrame::Box) << k;
        EXPECT_EQ(Panels[k]->Panel1->frameShadow(), QFrame::Raised) << k;
        EXPECT_EQ(Panels[k]->Panel1->lineWidth(), selected ? 2 : 1) << k;
    }
}

TEST_F(VarFrameTest, ChainIsWalkedFromItsFirstPanelAndIncludesHiddenPanels) {
    EXPECT_EQ(Panels[3]->firstInChain(), Panels[0]);
    EXPECT_EQ(Panels[0]->NextPanel, Panels[1]);
    EXPECT_EQ(Panels[4]->NextPanel, nullptr);

    Panels[4]->bindVariable(nullptr, &Variables.VSense);
    Panels[4]->hide();
    // Set after the binding, so the counts can agree only if refreshChain() reached this panel,
    // although it is hidden and the call starts from the middle of the chain.
    Variables.VSense.SetValue(1.5f);
    Panels[2]->refreshChain();

    EXPECT_EQ(Variables.VSense.ShownCount, Variables.VSense.ChangeCount);
    EXPECT_EQ(Panels[4]->Edit1->text().toStdString(), Variables.VSense.DisplayText());
    // Binding without a previous panel keeps the chain.
    EXPECT_EQ(Panels[4]->PrevPanel, Panels[3]);
}

TEST_F(VarFrameTest, PanelWithoutVariableShowsTheWindowColours) {
    // Compared with the panel's own palette and not with fixed colours, so the test holds under
    // any desktop theme.
    const TQuorinMetVarFrame& panel = *Panels[1];
    EXPECT_EQ(panelBackground(panel), panel.palette().color(QPalette::Window));
    EXPECT_EQ(valueBackground(panel), panel.palette().color(QPalette::Window));
    EXPECT_EQ(valueTextColour(panel), panel.palette().color(QPalette::WindowText));
}

TEST_F(VarFrameTest, PanelWithoutVariableIgnoresCommitsAndDoubleClicks) {
    TQuorinMetVarFrame& panel = *Panels[1];
    // With no variable bound there is nothing to commit to: Enter has to end the edit without
    // touching a null Variable. The double click still selects the panel, hence the width of 2.
    QTest::keyClick(panel.Edit1, Qt::Key_5);
    QTest::keyClick(panel.Edit1, Qt::Key_Return);
    QTest::mouseDClick(panel.Edit1, Qt::LeftButton);
    panel.refresh();
    EXPECT_EQ(panel.Variable, nullptr);
    EXPECT_EQ(panel.EditHold, 0);
    EXPECT_EQ(panel.Panel1->lineWidth(), 2);
}

}  // namespace
