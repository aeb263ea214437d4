// The Process page: the measurement buttons, Start and Stop with the two state combo boxes, the
// processes' latest notice and the progress bar.
#pragma once

#include <QWidget>
#include <string>

#include "records/RunKind.h"

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;

class ProcessPage : public QWidget {
    Q_OBJECT

public:
    explicit ProcessPage(QWidget* parent);

    // Controls, by the names the window gives them.
    QPushButton* Button10 = nullptr;  // Ambient Resistance
    QPushButton* Button11 = nullptr;  // Current-Voltage Char
    QPushButton* Button12 = nullptr;  // Transient Response
    QComboBox* ComboBox1 = nullptr;   // low-level process state
    QComboBox* ComboBox2 = nullptr;   // high-level process state
    QPushButton* Button2 = nullptr;   // Start
    QPushButton* Button3 = nullptr;   // Stop
    QProgressBar* ProgressBar1 = nullptr;
    // The processes' latest notice (a result file lost or renamed), below the other controls.
    QLabel* ProcessMessage = nullptr;
    // The run journals a killed run left behind, and the button that makes result files of them.
    QLabel* JournalsLabel = nullptr;
    QPushButton* RecoverButton = nullptr;

    // The Progress variable on the bar.
    void showProgress();
    // Shows the processes' notice (file names in the local 8-bit encoding) and the journals a
    // run that ended without its result file left.
    void showNotice(const std::string& text);
    // Lists the run journals left behind; the Recover button shows only while there are some.
    void showLeftJournals();

private:
    void startMeasurement(RunKind run);
    void recover();
};
