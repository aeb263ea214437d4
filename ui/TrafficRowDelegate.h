// Draws the traffic monitor's rows from text laid out once per line.
#pragma once

#include <QHash>
#include <QStaticText>
#include <QStyledItemDelegate>

// The rows scroll by some hundred lines ten times a second at the full line rate; laying a row's
// text out once and keeping it makes a redraw little more than copying glyphs.
class TrafficRowDelegate : public QStyledItemDelegate {
public:
    // The model's role that gives a row's line number, the key of its laid-out text.
    static constexpr int kLineNumberRole = Qt::UserRole;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

    // Forgets the laid-out texts, for when the rows' text form changes.
    void forget() { Texts.clear(); }

private:
    mutable QHash<quint64, QStaticText> Texts;
};
