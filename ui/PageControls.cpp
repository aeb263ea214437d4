// The pages' common controls.
#include "ui/PageControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "ui/ErrorBox.h"

QLabel* makeLabel(QWidget* page, const char* name, const char* caption, int left, int top) {
    auto* label = new QLabel(caption, page);
    label->setObjectName(name);
    label->move(left, top);
    // move() sets the position alone, so the label takes the size of its caption here. A caption
    // changed later needs another adjustSize().
    label->adjustSize();
    return label;
}

QLineEdit* makeEdit(QWidget* page, const char* name, const char* labelName, const char* caption,
                    int top, int width) {
    constexpr int kLeft = 16;
    makeLabel(page, labelName, caption, kLeft, top);
    auto* edit = new QLineEdit(page);
    edit->setObjectName(name);
    edit->setAccessibleName(caption);
    // The box starts right under the space kept for the caption. With top 40 the caption stands at
    // 40 and the box reaches from 56 to 78.
    edit->setGeometry(kLeft, top + kCaptionHeight, width, kEditHeight);
    return edit;
}

QCheckBox* makeCheckBox(QWidget* page, const char* name, const char* caption, int left, int top) {
    auto* box = new QCheckBox(caption, page);
    box->setObjectName(name);
    box->move(left, top);
    box->adjustSize();
    return box;
}

QPushButton* makeButton(QWidget* page, const char* name, const char* caption, const QRect& rect) {
    auto* button = new QPushButton(caption, page);
    button->setObjectName(name);
    button->setGeometry(rect);
    return button;
}

QPushButton* makeButton(QWidget* page, const char* name, const char* caption, int left, int top) {
    return makeButton(page, name, caption, QRect(left, top, kButtonWidth, kButtonHeight));
}

QComboBox* makeComboBox(QWidget* parent, const char* name, const char* accessibleName,
                        const char* const* items, int count) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(name);
    combo->setAccessibleName(accessibleName);
    // Items keep the order of the array, so the index a combo box reports is also the index into
    // the caller's array. Handlers that work by index depend on this.
    for (int i = 0; i < count; ++i)
        combo->addItem(items[i]);
    return combo;
}

void onClick(QPushButton* button, std::function<void()> command) {
    // The button is also the connection's context, so the connection and the command it holds go
    // when the button is destroyed. Whatever the command captures must live as long as the button.
    QObject::connect(button, &QPushButton::clicked, button, showingErrors(std::move(command)));
}
