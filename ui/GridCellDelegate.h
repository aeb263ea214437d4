// The grid's cell editor: its keys count as keys of the grid, and Enter stores the typed text.
#pragma once

#include <QStyledItemDelegate>
#include <functional>

class GridCellDelegate : public QStyledItemDelegate {
public:
    // onKey receives the Qt key code of every key pressed in a cell editor.
    GridCellDelegate(QObject* parent, std::function<void(int key)> onKey);

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    std::function<void(int key)> OnKey;
};
