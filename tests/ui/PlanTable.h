// Typing into the Plan page's table as the operator does, for the Plan page's tests.
#pragma once

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <string>
#include <vector>

#include "ui/PlanPage.h"

// Adds a row after the last and types its step kind, its place inside the repeat or sweep
// above, its values and its limits.
inline void typeRow(PlanPage& page, const PlanTableRow& row) {
    page.Steps->setCurrentCell(page.Steps->rowCount() - 1, 0);
    page.AddButton->click();
    const int r = page.Steps->currentRow();
    auto* kind = qobject_cast<QComboBox*>(page.Steps->cellWidget(r, 0));
    kind->setCurrentText(QString::fromStdString(row.Kind));
    emit kind->activated(kind->currentIndex());
    page.Steps->item(r, static_cast<int>(PlanColumn::Inside))
        ->setCheckState(row.Inside ? Qt::Checked : Qt::Unchecked);
    page.Steps->item(r, static_cast<int>(PlanColumn::Values))
        ->setText(QString::fromStdString(row.Values));
    page.Steps->item(r, static_cast<int>(PlanColumn::Limits))
        ->setText(QString::fromStdString(row.Limits));
}

inline void typeRows(PlanPage& page, const std::vector<PlanTableRow>& rows) {
    for (const PlanTableRow& row : rows)
        typeRow(page, row);
}

inline QString resultOf(const PlanPage& page, int row) {
    const QTableWidgetItem* item = page.Steps->item(row, static_cast<int>(PlanColumn::Result));
    return item != nullptr ? item->text() : QString();
}

inline bool operator==(const PlanTableRow& a, const PlanTableRow& b) {
    return a.Kind == b.Kind && a.Inside == b.Inside && a.Values == b.Values && a.Limits == b.Limits;
}

inline std::ostream& operator<<(std::ostream& out, const PlanTableRow& row) {
    return out << row.Kind << (row.Inside ? " (in)" : "") << " | " << row.Values << " | "
               << row.Limits;
}
