// The DataSet page.
#include "ui/DataSetPage.h"

#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableWidget>

#include "control/Commands.h"
#include "model/VariableColumns.h"
#include "platform/ExecutablePath.h"
#include "platform/FileLocations.h"
#include "records/QuorinMetDevice.h"
#include "records/Settings.h"
#include "ui/GridCellDelegate.h"
#include "ui/PageControls.h"
#include "ui/Text1252.h"

namespace {

// The designed size, from which useExtraSpace starts. The grid ends at 545 and the buttons begin
// at 556, a gap of 11 pixels that stays when the page grows.
const QRect kGridRect(0, 0, 505, 545);
constexpr int kButtonTop = 556;
constexpr int kGridColumns = 26;  // "VarName" to "Hint"; "TransData" is not shown
constexpr int kGridColumnWidth = 80;
constexpr int kGridRowHeight = 20;
const QColor kGridHeaderColour(248, 248, 216);

constexpr const char* kDataSetFilter = "*.dsf";

// An index selects itself, and -1 selects every index.
bool selects(int selector, int index) {
    return selector == -1 || selector == index;
}

// Qt reports the main Enter key as Key_Return and the keypad's as Key_Enter.
bool isEnter(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// File names are bytes in the local 8-bit encoding.
std::string fileNameOf(const QString& name) {
    return QFile::encodeName(name).toStdString();
}

void styleGrid(QTableWidget* grid) {
    grid->setGeometry(kGridRect);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setShowGrid(true);
    QPalette cells = grid->palette();
    cells.setColor(QPalette::Base, Qt::white);
    grid->setPalette(cells);

    QHeaderView* header = grid->horizontalHeader();
    header->setDefaultSectionSize(kGridColumnWidth);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setFixedHeight(kGridRowHeight);
    header->setHighlightSections(false);
    // The colour's name() fills %1 in hexadecimal form: 248, 248, 216 becomes #f8f8d8.
    header->setStyleSheet(QString("QHeaderView::section { background-color: %1; border: none;"
                                  " border-right: 1px solid gray; border-bottom: 1px solid gray;"
                                  " padding-left: 2px; }")
                              .arg(kGridHeaderColour.name()));
    QHeaderView* rows = grid->verticalHeader();
    rows->hide();
    // The style's own minimum section size can be larger than 20 pixels, so it is lowered to let
    // the rows have this height. The hidden header still sets the height of the rows.
    rows->setMinimumSectionSize(kGridRowHeight);
    rows->setDefaultSectionSize(kGridRowHeight);
    rows->setSectionResizeMode(QHeaderView::Fixed);
}

}  // namespace

// The grid starts with its columns but no rows; redrawGrid adds those once it knows the device's
// count. The two dialogs are held as functions, and load and saveAs go through them, so replacing
// one changes what its button opens.
DataSetPage::DataSetPage(QWidget* parent) : QWidget(parent) {
    StringGrid1 = new QTableWidget(0, kGridColumns, this);
    StringGrid1->setObjectName("StringGrid1");
    StringGrid1->setAccessibleName("Variables");
    styleGrid(StringGrid1);

    Button4 = makeButton(this, "Button4", "New", 8, kButtonTop);
    Button6 = makeButton(this, "Button6", "Load", 92, kButtonTop);
    Button7 = makeButton(this, "Button7", "Save", 176, kButtonTop);
    Button8 = makeButton(this, "Button8", "Save As...", 260, kButtonTop);
    Button9 = makeButton(this, "Button9", "Default", 418, kButtonTop);

    // The dialogs open over the window the page is shown in by then.
    OpenDialog1 = [this](const QString& folder) {
        return QFileDialog::getOpenFileName(window(), QString(), folder, kDataSetFilter);
    };
    SaveDialog1 = [this](const QString& folder) {
        // The file name is appended without a separator, so the folder has to end in one: "/data/"
        // works, while "/data" would run into the name.
        return QFileDialog::getSaveFileName(window(), QString(), folder + kDefaultDataSetFile,
                                            kDataSetFilter);
    };

    // Keys pressed while a cell is being edited go to the editor widget and not to the grid, so
    // two routes lead to gridKey: this filter and the delegate. The grid does not take ownership
    // of the delegate; the page does, as its parent.
    StringGrid1->installEventFilter(this);
    StringGrid1->setItemDelegate(new GridCellDelegate(this, [this](int key) { gridKey(key); }));
    // The row is -1 when no cell is current; the last selection is then kept. Otherwise cell row 4
    // is stored as SelectedRow 5, and gridKey takes the 1 off again.
    connect(StringGrid1, &QTableWidget::currentCellChanged, this, [this](int row, int column) {
        // The grid's row 0 is its header row.
        if (row >= 0) {
            SelectedCol = column;
            SelectedRow = row + 1;
        }
    });
    onClick(Button4, [] { Commands.NewDataSet(); });
    onClick(Button6, [this] { load(); });
    onClick(Button7, [] { Commands.SaveDataSet(); });
    onClick(Button8, [this] { saveAs(); });
    onClick(Button9, [] { Commands.DefaultTable(); });
}

// Sizes are worked out from the designed ones, not the current ones, so repeated calls do not add
// up. An extra of 100 by 50 gives a grid of 605 by 595 and buttons at 606.
void DataSetPage::useExtraSpace(QSize extra) {
    StringGrid1->resize(kGridRect.size() + extra);
    for (QPushButton* button : {Button4, Button6, Button7, Button8, Button9})
        button->move(button->x(), kButtonTop + extra.height());
}

// The grid owns the header items and deletes the ones it replaces, so this can be called again.
// ColumnNames must hold at least as many names as the grid has columns.
void DataSetPage::writeGridHeader() {
    for (int column = 0; column < StringGrid1->columnCount(); ++column)
        StringGrid1->setHorizontalHeaderItem(column, new QTableWidgetItem(ColumnNames[column]));
}

// Matches the rows to the device's count, then draws or marks each selected variable. Added rows
// have no cells yet and are drawn even while hidden. A mark covers the whole row: with the page
// hidden, a change to variable 3, column 5 sets StaleRows[3], and showEvent later redraws all of
// that row.
void DataSetPage::redrawGrid(int variable, int column) {
    const CQuorinMetDevice& device = QuorinMetDevice;
    if (StringGrid1->rowCount() != device.Count)
        StringGrid1->setRowCount(device.Count);
    // Keeps one flag per variable, since both the loop below and drawRow index it by variable;
    // added flags start out false.
    StaleRows.resize(static_cast<size_t>(device.Count));
    for (int i = 0; i < device.Count; ++i) {
        if (!selects(variable, i))
            continue;
        // Formatting the rows of changing variables is most of what the idle window computes;
        // while nobody can see them they wait for the page to be shown.
        if (!isVisible() && StringGrid1->item(i, 0) != nullptr)
            StaleRows[static_cast<size_t>(i)] = true;
        else
            drawRow(i, column);
    }
}

// Catches up on the marked rows before the page appears. The marks date from the last redrawGrid,
// so the device must still hold every variable marked then.
void DataSetPage::showEvent(QShowEvent* event) {
    for (size_t i = 0; i < StaleRows.size(); ++i) {
        if (StaleRows[i])
            drawRow(static_cast<int>(i), -1);
    }
    QWidget::showEvent(event);
}

// The variable must be a valid index into both the device's items and StaleRows, which redrawGrid
// sizes first.
void DataSetPage::drawRow(int variable, int column) {
    const CQuorinMetDataItem& item = *QuorinMetDevice.Items[variable];
    for (int j = 0; j < StringGrid1->columnCount(); ++j) {
        if (!selects(column, j))
            continue;
        const QString text = fromWin1252(item.ColumnText(j));
        QTableWidgetItem* cell = StringGrid1->item(variable, j);
        // A cell has no item until it is first drawn; setItem hands the new one over to the grid.
        if (cell == nullptr)
            StringGrid1->setItem(variable, j, new QTableWidgetItem(text));
        else if (cell->text() != text)
            cell->setText(text);
    }
    // Only a full redraw clears the mark, because after a single column the row's other cells may
    // still be out of date.
    if (column == -1)
        StaleRows[static_cast<size_t>(variable)] = false;
}

bool DataSetPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == StringGrid1 && event->type() == QEvent::KeyPress)
        gridKey(static_cast<QKeyEvent*>(event)->key());
    // The key goes on to the grid, which still moves the selection or opens an editor.
    return QWidget::eventFilter(watched, event);
}

void DataSetPage::gridKey(int key) {
    if (!isEnter(key)) {
        Commands.HoldGridEdit();
        return;
    }
    // Row 0 is the header row, so an Enter before any selection stores every variable.
    const int column = SelectedCol;
    // SelectedRow 5 stores variable 4, and the initial 0 becomes -1, which stands for all
    // variables. The callback supplies the text of each variable asked for, taken from the grid; a
    // cell without an item gives an empty text.
    Commands.CommitGridCells(SelectedRow - 1, column, [this, column](int variable) {
        const QTableWidgetItem* cell = StringGrid1->item(variable, column);
        return toWin1252(cell != nullptr ? cell->text() : QString());
    });
}

// A data set file named without a folder has an empty directory part, and the dialogs then open in
// the writable folder.
QString DataSetPage::dialogFolder() const {
    const std::string folder = platform::directoryPart(Settings.DataSetFile);
    return QFile::decodeName((folder.empty() ? platform::writableFolder() : folder).c_str());
}

// Cancelling gives an empty name, and the command is then not called, so the current data set
// stays as it is.
void DataSetPage::load() {
    const QString name = OpenDialog1(dialogFolder());
    if (!name.isEmpty())
        Commands.LoadDataSet(fileNameOf(name));
}

void DataSetPage::saveAs() {
    const QString name = SaveDialog1(dialogFolder());
    if (!name.isEmpty())
        Commands.SaveDataSetAs(fileNameOf(name));
}
