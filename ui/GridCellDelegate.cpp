// The grid's cell editor.
#include "ui/GridCellDelegate.h"

#include <QKeyEvent>

GridCellDelegate::GridCellDelegate(QObject* parent, std::function<void(int key)> onKey)
    : QStyledItemDelegate(parent), OnKey(std::move(onKey)) {}

bool GridCellDelegate::eventFilter(QObject* object, QEvent* event) {
    auto* editor = qobject_cast<QWidget*>(object);
    if (editor == nullptr || event->type() != QEvent::KeyPress)
        return QStyledItemDelegate::eventFilter(object, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter) {
        OnKey(key);
        return QStyledItemDelegate::eventFilter(object, event);
    }
    // The grid stores the cell into its variable at once, so the typed text must be in the
    // cell before: the base class would commit it only later, from the event queue.
    emit commitData(editor);
    emit closeEditor(editor, QAbstractItemDelegate::NoHint);
    OnKey(key);
    return true;
}
