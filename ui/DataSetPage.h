// The DataSet page: the variable table in the grid, and the data set file buttons.
#pragma once

#include <QSize>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <vector>

class QPushButton;
class QTableWidget;

class DataSetPage : public QWidget {
    Q_OBJECT

public:
    explicit DataSetPage(QWidget* parent);

    // Controls, by the names the window gives them.
    QTableWidget* StringGrid1 = nullptr;
    QPushButton* Button4 = nullptr;  // New
    QPushButton* Button6 = nullptr;  // Load
    QPushButton* Button7 = nullptr;  // Save
    QPushButton* Button8 = nullptr;  // Save As...
    QPushButton* Button9 = nullptr;  // Default

    // The data set file dialogs: given the initial folder, they return the chosen file's full
    // name, or an empty text when the operator cancels. Tests replace them.
    std::function<QString(const QString& folder)> OpenDialog1;
    std::function<QString(const QString& folder)> SaveDialog1;

    int32_t SelectedCol = 0;  // grid column of the cell last selected
    int32_t SelectedRow = 0;  // grid row of that cell; row r shows variable r-1

    // The header row from the column names.
    void writeGridHeader();
    // Cells from the variables; -1 for variable or column means all of them. While the page is
    // hidden, rows whose cells already exist are only marked and are drawn when it is shown.
    void redrawGrid(int variable, int column);
    // The page is larger than designed by extra: the grid takes it and the buttons stay below.
    void useExtraSpace(QSize extra);

protected:
    void showEvent(QShowEvent* event) override;
    // Keys pressed on the grid itself (those in a cell editor come through the cell delegate).
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Enter stores the selected cell (every cell of the column before any selection); any
    // other key holds the redraw.
    void gridKey(int key);
    // The initial folder of both dialogs: the data set file's, else the executable's.
    QString dialogFolder() const;
    void load();
    void saveAs();
    void drawRow(int variable, int column);

    // Rows changed while the page was hidden, by variable index.
    std::vector<bool> StaleRows;
};
