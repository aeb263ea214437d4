// The DataSet page: the variable table in the grid, and the data set file commands.
#include <QFile>
#include <QTableWidget>

#include "control/Controller.h"
#include "model/VariableColumns.h"
#include "model/VariableTable.h"
#include "platform/ExecutablePath.h"
#include "platform/FileLocations.h"
#include "records/QuorinMetDevice.h"
#include "records/Settings.h"
#include "store/DataSetFile.h"
#include "ui/Text1252.h"
#include "ui/UnitQuorinMetMain.h"

namespace {

// An index selects itself, and -1 selects every index.
bool selects(int selector, int index) {
    return selector == -1 || selector == index;
}

bool isEnter(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

}  // namespace

void TForm1::WriteGridHeader() {
    for (int column = 0; column < StringGrid1->columnCount(); ++column)
        StringGrid1->setHorizontalHeaderItem(column, new QTableWidgetItem(ColumnNames[column]));
}

void TForm1::RedrawGrid(int variable, int column) {
    const CQuorinMetDevice& device = QuorinMetDevice;
    if (StringGrid1->rowCount() != device.Count)
        StringGrid1->setRowCount(device.Count);
    for (int i = 0; i < device.Count; ++i) {
        if (!selects(variable, i))
            continue;
        for (int j = 0; j < StringGrid1->columnCount(); ++j) {
            if (!selects(column, j))
                continue;
            const QString text = fromWin1252(device.Items[i]->ColumnText(j));
            QTableWidgetItem* cell = StringGrid1->item(i, j);
            if (cell == nullptr)
                StringGrid1->setItem(i, j, new QTableWidgetItem(text));
            else if (cell->text() != text)
                cell->setText(text);
        }
    }
}

void TForm1::WriteBackGrid(int variable, int column) {
    const CQuorinMetDevice& device = QuorinMetDevice;
    for (int i = 0; i < device.Count; ++i) {
        if (!selects(variable, i))
            continue;
        CQuorinMetDataItem& item = *device.Items[i];
        const QTableWidgetItem* cell = StringGrid1->item(i, column);
        item.SetColumnText(column, toWin1252(cell != nullptr ? cell->text() : QString()));
        // The grid already shows this value: the tick need not redraw the row for it.
        if (column == kColValue)
            item.GridCount = item.ChangeCount;
    }
}

void TForm1::StringGrid1SelectCell(int col, int row) {
    SelectedCol = col;
    SelectedRow = row;
}

void TForm1::StringGrid1KeyDown(int key) {
    if (!isEnter(key)) {
        Controller.GridHoldOff = kEditHoldOff;
        return;
    }
    Controller.GridHoldOff = 0;
    // Row 0 is the header row, so an Enter before any selection writes back every variable.
    WriteBackGrid(SelectedRow - 1, SelectedCol);
}

QString TForm1::dialogFolder() const {
    const std::string folder = platform::directoryPart(Settings.DataSetFile);
    return QFile::decodeName((folder.empty() ? platform::writableFolder() : folder).c_str());
}

void TForm1::Button4Click() {
    BuildDefaultTable(QuorinMetDevice);
    Settings.DataSetFile = kDefaultDataSetFile;
    ShowSettings();
}

void TForm1::Button6Click() {
    const QString name = OpenDialog1(dialogFolder());
    if (name.isEmpty())
        return;
    Settings.DataSetFile = QFile::encodeName(name).toStdString();
    LoadDataSetFile(QuorinMetDevice, Settings.DataSetFile);
    ShowSettings();
}

void TForm1::Button7Click() {
    SaveDataSetFile(QuorinMetDevice, Settings.DataSetFile);
    ShowSettings();
}

void TForm1::Button8Click() {
    const QString name = SaveDialog1(dialogFolder());
    if (name.isEmpty())
        return;
    Settings.DataSetFile = QFile::encodeName(name).toStdString();
    SaveDataSetFile(QuorinMetDevice, Settings.DataSetFile);
    ShowSettings();
}

void TForm1::Button9Click() {
    BuildDefaultTable(QuorinMetDevice);
    ShowSettings();
}
