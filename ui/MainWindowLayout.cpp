// The main window's elements and where they stand; positions inside a page are left, top.
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

#include "control/Controller.h"
#include "model/VariableTable.h"
#include "ui/ConfigExtras.h"
#include "ui/Fonts.h"
#include "ui/PortPicker.h"
#include "ui/UnitQuorinMetMain.h"
#include "ui/UnitQuorinMetVarFrame.h"

namespace {

const QRect kLeftColumnRect(0, 0, 305, 649);
const QRect kPageControlRect(312, 0, 513, 649);
constexpr int kGroupSelectorLeft = 8;
constexpr int kGroupSelectorTop = 20;
constexpr int kGroupSelectorWidth = 273;
constexpr int kGroupSelectorPixels = 19;
constexpr int kPanelLeft = 8;
constexpr int kFirstPanelTop = 64;
constexpr int kPanelHeight = 56;

constexpr int kEditHeight = 22;
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 25;
constexpr int kCaptionHeight = 16;  // a label above its edit box or combo box
constexpr int kProcessButtonPixels = 16;

const QRect kGridRect(0, 0, 505, 545);
constexpr int kGridColumns = 26;  // "VarName" to "Hint"; "TransData" is not shown
constexpr int kGridColumnWidth = 80;
constexpr int kGridRowHeight = 20;
const QColor kGridHeaderColour(248, 248, 216);

constexpr int kProgressMinimum = 0;
constexpr int kProgressMaximum = 100;

QLabel* makeLabel(QWidget* page, const char* name, const char* caption, int left, int top) {
    auto* label = new QLabel(caption, page);
    label->setObjectName(name);
    label->move(left, top);
    label->adjustSize();
    return label;
}

// An edit box under its caption; the caption is also its name for assistive technology.
QLineEdit* makeEdit(QWidget* page, const char* name, const char* labelName, const char* caption,
                    int top, int width) {
    constexpr int kLeft = 16;
    makeLabel(page, labelName, caption, kLeft, top);
    auto* edit = new QLineEdit(page);
    edit->setObjectName(name);
    edit->setAccessibleName(caption);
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

// A drop-down list of fixed items, named for assistive technology after its caption.
template <typename Items>
QComboBox* makeComboBox(QWidget* parent, const char* name, const char* accessibleName,
                        const Items& items) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(name);
    combo->setAccessibleName(accessibleName);
    for (const char* item : items)
        combo->addItem(item);
    return combo;
}

QWidget* makePage(QTabWidget* pages, const char* name, const char* caption) {
    auto* page = new QWidget;
    page->setObjectName(name);
    pages->addTab(page, caption);
    return page;
}

}  // namespace

void TForm1::createLeftColumn() {
    Panel1 = new QFrame(this);
    Panel1->setObjectName("Panel1");
    Panel1->setGeometry(kLeftColumnRect);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);

    ComboBox3 = makeComboBox(Panel1, "ComboBox3", "Group", GroupNames);
    ComboBox3->setFont(windowsFont("Arial", kGroupSelectorPixels));
    ComboBox3->setGeometry(kGroupSelectorLeft, kGroupSelectorTop, kGroupSelectorWidth,
                           ComboBox3->sizeHint().height());

    for (int k = 0; k < kPanelCount; ++k) {
        auto* panel = new TQuorinMetVarFrame(Panel1);
        panel->setObjectName(QString("QuorinMetVarFrame%1").arg(k + 1));
        panel->move(kPanelLeft, kFirstPanelTop + kPanelHeight * k);
        QuorinMetVarFrame[k] = panel;
    }

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName("PageControl1");
    PageControl1->setGeometry(kPageControlRect);
    TabSheet1 = makePage(PageControl1, "TabSheet1", "Config");
    TabSheet2 = makePage(PageControl1, "TabSheet2", "DataSet");
    TabSheet3 = makePage(PageControl1, "TabSheet3", "Process");
    TabSheet4 = makePage(PageControl1, "TabSheet4", "About");
}

void TForm1::createConfigPage() {
    QWidget* page = TabSheet1;
    constexpr int kNarrow = 60;
    constexpr int kWide = 475;
    Edit1 = makeEdit(page, "Edit1", "Label1", "ComPortNo", 12, kNarrow);
    PortDeviceLabel = new QLabel(page);
    PortDeviceLabel->setObjectName("PortDeviceLabel");
    PortDeviceLabel->setGeometry(314, 28, 177, kEditHeight);
    PortPicker1 = new PortPicker(page);
    PortPicker1->setGeometry(86, 28, 220, kEditHeight);
    Edit2 = makeEdit(page, "Edit2", "Label2", "DataSetFile", 62, kWide);
    Edit3 = makeEdit(page, "Edit3", "Label3", "RecordFile", 112, kWide);
    Edit4 = makeEdit(page, "Edit4", "Label4", "TransientFile", 162, kWide);
    Edit5 = makeEdit(page, "Edit5", "Label5", "RecordIdx", 212, kNarrow);
    CheckBox1 = makeCheckBox(page, "CheckBox1", "AddRecordIdx", 96, 230);
    Edit6 = makeEdit(page, "Edit6", "Label6", "RecordDateTime", 262, 150);
    CheckBox2 = makeCheckBox(page, "CheckBox2", "AddRecordDateTime", 186, 280);
    CheckBox3 = makeCheckBox(page, "CheckBox3", "LoadDataSet", 16, 322);
    Button1 = makeButton(page, "Button1", "Apply", 16, 580);
    Button5 = makeButton(page, "Button5", "Cancel", 104, 580);
    TrafficButton = makeButton(page, "TrafficButton", "Traffic Monitor...",
                               QRect(360, 580, 130, kButtonHeight));
    EditColour = Edit1->palette().color(QPalette::Base);
    const ConfigExtras extras = addConfigExtras(page);
    LinkReasonLabel = extras.LinkReason;
    SettingsPathLabel = extras.SettingsPath;
    ResultsFolderLabel = extras.ResultsFolder;
}

void TForm1::createDataSetPage() {
    QWidget* page = TabSheet2;
    StringGrid1 = new QTableWidget(0, kGridColumns, page);
    StringGrid1->setObjectName("StringGrid1");
    StringGrid1->setAccessibleName("Variables");
    StringGrid1->setGeometry(kGridRect);
    StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid1->setShowGrid(true);
    QPalette cells = StringGrid1->palette();
    cells.setColor(QPalette::Base, Qt::white);
    StringGrid1->setPalette(cells);

    QHeaderView* header = StringGrid1->horizontalHeader();
    header->setDefaultSectionSize(kGridColumnWidth);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setFixedHeight(kGridRowHeight);
    header->setHighlightSections(false);
    header->setStyleSheet(QString("QHeaderView::section { background-color: %1; border: none;"
                                  " border-right: 1px solid gray; border-bottom: 1px solid gray;"
                                  " padding-left: 2px; }")
                              .arg(kGridHeaderColour.name()));
    QHeaderView* rows = StringGrid1->verticalHeader();
    rows->hide();
    rows->setMinimumSectionSize(kGridRowHeight);
    rows->setDefaultSectionSize(kGridRowHeight);
    rows->setSectionResizeMode(QHeaderView::Fixed);

    constexpr int kTop = 556;
    Button4 = makeButton(page, "Button4", "New", 8, kTop);
    Button6 = makeButton(page, "Button6", "Load", 92, kTop);
    Button7 = makeButton(page, "Button7", "Save", 176, kTop);
    Button8 = makeButton(page, "Button8", "Save As...", 260, kTop);
    Button9 = makeButton(page, "Button9", "Default", 418, kTop);
}

void TForm1::createProcessPage() {
    QWidget* page = TabSheet3;
    const QFont large = windowsFont("Arial", kProcessButtonPixels, true);
    Button10 = makeButton(page, "Button10", "Ambient Resistance", QRect(16, 16, 210, 56));
    Button11 = makeButton(page, "Button11", "Current-Voltage Char", QRect(16, 84, 210, 56));
    Button12 = makeButton(page, "Button12", "Transient Response", QRect(16, 152, 210, 56));
    for (QPushButton* button : {Button10, Button11, Button12})
        button->setFont(large);

    constexpr int kRight = 248;
    constexpr int kComboWidth = 240;
    makeLabel(page, "Label7", "Low Level Process", kRight, 16);
    ComboBox1 = makeComboBox(page, "ComboBox1", "Low Level Process", LowStateNames);
    ComboBox1->setGeometry(kRight, 16 + kCaptionHeight, kComboWidth, kEditHeight + 2);
    makeLabel(page, "Label8", "High Level Process", kRight, 66);
    ComboBox2 = makeComboBox(page, "ComboBox2", "High Level Process", HighStateNames);
    ComboBox2->setGeometry(kRight, 66 + kCaptionHeight, kComboWidth, kEditHeight + 2);
    Button2 = makeButton(page, "Button2", "Start", kRight, 122);
    Button3 = makeButton(page, "Button3", "Stop", kRight + kButtonWidth + 8, 122);

    makeLabel(page, "Label9", "Progress", 16, 548);
    ProgressBar1 = new QProgressBar(page);
    ProgressBar1->setObjectName("ProgressBar1");
    ProgressBar1->setAccessibleName("Progress");
    ProgressBar1->setGeometry(16, 548 + kCaptionHeight, 472, kEditHeight);
    ProgressBar1->setRange(kProgressMinimum, kProgressMaximum);
    ProgressBar1->setValue(kProgressMinimum);
    ProgressBar1->setTextVisible(false);

    ProcessMessage = new QLabel(page);
    ProcessMessage->setObjectName("ProcessMessage");
    ProcessMessage->setAccessibleName("Process message");
    ProcessMessage->setGeometry(16, 230, 472, 4 * kEditHeight);
    ProcessMessage->setWordWrap(true);
    ProcessMessage->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ProcessMessage->setTextInteractionFlags(Qt::TextSelectableByMouse);
}
