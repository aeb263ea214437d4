// The main window: the group selector with the ten variable panels beside the Config, DataSet,
// Process and About pages; its 20 ms timer drives the controller.
#pragma once

#include <QColor>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "control/Controller.h"

class CQuorinMetDataItem;
class GridCellDelegate;
class LinkStatusBar;
class PortPicker;
class PlotPage;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QTextBrowser;
class QTimer;
class TQuorinMetVarFrame;
class TickTrace;
class TrafficMonitor;

class TForm1 : public QWidget {
    Q_OBJECT

public:
    // Builds the window, fills the controller's window slots and runs the start-up.
    explicit TForm1(QWidget* parent = nullptr);
    // Empties the controller's window slots.
    ~TForm1() override;
    TForm1(const TForm1&) = delete;
    TForm1& operator=(const TForm1&) = delete;

    // Elements, by the names the window gives them.
    QFrame* Panel1 = nullptr;
    QComboBox* ComboBox3 = nullptr;
    std::array<TQuorinMetVarFrame*, kPanelCount> QuorinMetVarFrame{};  // 1 to 10, top down
    QTabWidget* PageControl1 = nullptr;
    QWidget* TabSheet1 = nullptr;
    QWidget* TabSheet2 = nullptr;
    QWidget* TabSheet3 = nullptr;
    QWidget* TabSheet4 = nullptr;
    // Config page.
    QLineEdit* Edit1 = nullptr;
    QLabel* PortDeviceLabel = nullptr;
    PortPicker* PortPicker1 = nullptr;  // the serial devices present, beside the port number
    QLineEdit* Edit2 = nullptr;
    QLineEdit* Edit3 = nullptr;
    QLineEdit* Edit4 = nullptr;
    QLineEdit* Edit5 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QLineEdit* Edit6 = nullptr;
    QCheckBox* CheckBox2 = nullptr;
    QCheckBox* CheckBox3 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button5 = nullptr;
    QLabel* LinkReasonLabel = nullptr;     // why the link is down
    QLabel* SettingsPathLabel = nullptr;   // full path of the settings file
    QLabel* ResultsFolderLabel = nullptr;  // where result files go
    QPushButton* TrafficButton = nullptr;
    // DataSet page.
    QTableWidget* StringGrid1 = nullptr;
    QPushButton* Button4 = nullptr;
    QPushButton* Button6 = nullptr;
    QPushButton* Button7 = nullptr;
    QPushButton* Button8 = nullptr;
    QPushButton* Button9 = nullptr;
    // Process page.
    QPushButton* Button10 = nullptr;
    QPushButton* Button11 = nullptr;
    QPushButton* Button12 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QComboBox* ComboBox2 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* Button3 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    // The processes' latest notice (a result file lost or renamed), below the other controls.
    QLabel* ProcessMessage = nullptr;
    uint32_t ShownProcessNotice = 0;
    // About page.
    QTextBrowser* RichEdit1 = nullptr;
    // Plot page, after the four so that their stored page index keeps its meaning.
    QWidget* TabSheet5 = nullptr;
    PlotPage* PlotPage1 = nullptr;
    QTimer* Timer1 = nullptr;
    LinkStatusBar* StatusBar = nullptr;
    // The traffic monitor window, made when first opened.
    TrafficMonitor* Traffic = nullptr;
    // Gaps between ticks, recorded only when QUORINMET_TICK_TRACE names a file.
    std::unique_ptr<TickTrace> TickGaps;

    // The data set file dialogs: given the initial folder, they return the chosen file's full
    // name, or an empty text when the operator cancels. Tests replace them.
    std::function<QString(const QString& folder)> OpenDialog1;
    std::function<QString(const QString& folder)> SaveDialog1;

    // The panels in display order, as the controller addresses them.
    std::array<TQuorinMetVarFrame*, kPanelCount> PanelTable{};

    int32_t SelectedCol = 0;  // grid column of the cell last selected
    int32_t SelectedRow = 0;  // grid row of that cell; row r shows variable r-1

    // The device shown beside the port number, looked up again when the number changes and
    // otherwise once a second: the Config page refreshes every tick.
    int32_t DevicePortNo = -1;
    uint32_t DeviceLookedUpAt = 0;

    // Operations the controller calls.
    void ChainPanels();
    void ShowSettings();
    void TakeSettings();
    void WriteGridHeader();
    // Cells from the variables; -1 for variable or column means all of them.
    void RedrawGrid(int variable, int column);
    // Cells into the variables; -1 for variable means all of them.
    void WriteBackGrid(int variable, int column);
    void SelectComboItem(ComboBox combo, int index);
    void MoveWindow(int top, int left);

    // Event handlers.
    void FormClose();
    void Timer1Timer();
    void Edit1KeyPress();
    void Button1Click();
    void Button5Click();
    void TrafficButtonClick();
    void StringGrid1SelectCell(int col, int row);
    void StringGrid1KeyDown(int key);
    void Button4Click();
    void Button6Click();
    void Button7Click();
    void Button8Click();
    void Button9Click();
    void Button2Click();
    void Button3Click();
    void Button10Click();
    void Button11Click();
    void Button12Click();
    void ComboBox3Change();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createLeftColumn();
    void createConfigPage();
    void createDataSetPage();
    void createProcessPage();
    void createAboutPage();
    void createPlotPage();
    void connectHandlers();
    void fillWindowSlots();
    void loadAboutText();

    // The initial folder of both data set file dialogs.
    QString dialogFolder() const;
    // Starts a high-level process when both processes are shown idle.
    void startProcess(int32_t highState);
    // Shows ProcessNotice on the Process page when a new one was posted.
    void showProcessNotice();

    GridCellDelegate* CellDelegate = nullptr;
    QColor EditColour;  // the normal background of Edit1
};
