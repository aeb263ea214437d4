// Painting a traffic row.
#include "ui/TrafficRowDelegate.h"

#include <QPainter>

namespace {

// More than a screen of rows; beyond it the oldest texts are dropped together.
constexpr qsizetype kKeptTexts = 1024;
constexpr int kTextMargin = 3;

}  // namespace

void TrafficRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    // A hit never reads the display text, so forget() must run when a line's text form changes.
    const quint64 line = index.data(kLineNumberRole).toULongLong();
    auto text = Texts.find(line);
    if (text == Texts.end()) {
        if (Texts.size() >= kKeptTexts)
            Texts.clear();
        QStaticText laidOut(index.data(Qt::DisplayRole).toString());
        // Left to detect the format itself, QStaticText would lay out a line resembling markup as
        // rich text.
        laidOut.setTextFormat(Qt::PlainText);
        // The painter gets this same font below; a different one would force a new layout while
        // drawing.
        laidOut.prepare(QTransform(), option.font);
        text = Texts.insert(line, laidOut);
    }
    const bool selected = (option.state & QStyle::State_Selected) != 0;
    if (selected)
        painter->fillRect(option.rect, option.palette.highlight());
    painter->setFont(option.font);
    painter->setPen(selected ? option.palette.highlightedText().color()
                             : index.data(Qt::ForegroundRole).value<QColor>());
    // drawStaticText takes the top edge, not a baseline: a 15-pixel text in a 20-pixel row starts
    // 2 pixels down.
    const int top =
        option.rect.top() + (option.rect.height() - static_cast<int>(text->size().height())) / 2;
    painter->drawStaticText(option.rect.left() + kTextMargin, top, *text);
}
