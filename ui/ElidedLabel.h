// A one-line label that shows a text too long for it shortened in the middle, the whole text
// in its tool tip.
#pragma once

#include <QLabel>

class ElidedLabel : public QLabel {
    Q_OBJECT

public:
    explicit ElidedLabel(QWidget* parent);

    // The text as drawn at the label's present width: the whole text when it fits, else its
    // start and end around an ellipsis. text() stays the whole text.
    QString shownText() const;

    // A short text (a state, a count) is shown whole; a long one (a path) gives way down to
    // the width of a few words.
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
};
