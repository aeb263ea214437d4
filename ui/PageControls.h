// The controls of the pages as the window designer placed them: a caption above its edit box or
// combo box, buttons of one size, and the click that runs an operator's command.
#pragma once

#include <QRect>
#include <functional>
#include <iterator>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

constexpr int kEditHeight = 22;
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 25;
constexpr int kCaptionHeight = 16;  // a label above its edit box or combo box

QLabel* makeLabel(QWidget* page, const char* name, const char* caption, int left, int top);

// An edit box at left 16 under its caption; the caption is also its name for assistive
// technology.
QLineEdit* makeEdit(QWidget* page, const char* name, const char* labelName, const char* caption,
                    int top, int width);

QCheckBox* makeCheckBox(QWidget* page, const char* name, const char* caption, int left, int top);

QPushButton* makeButton(QWidget* page, const char* name, const char* caption, const QRect& rect);
// A button of the common size.
QPushButton* makeButton(QWidget* page, const char* name, const char* caption, int left, int top);

// A drop-down list of fixed items, named for assistive technology after its caption.
QComboBox* makeComboBox(QWidget* parent, const char* name, const char* accessibleName,
                        const char* const* items, int count);
template <typename Items>
QComboBox* makeComboBox(QWidget* parent, const char* name, const char* accessibleName,
                        const Items& items) {
    return makeComboBox(parent, name, accessibleName, std::data(items),
                        static_cast<int>(std::size(items)));
}

// Runs the command when the button is clicked; an exception escaping it goes to the error box
// before it can unwind through Qt.
void onClick(QPushButton* button, std::function<void()> command);
