// The Process page.
#include "ui/ProcessPage.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "control/Commands.h"
#include "control/Controller.h"
#include "control/RunOutcome.h"
#include "model/VariableTable.h"
#include "process/ProcessStateNames.h"
#include "ui/Fonts.h"
#include "ui/PageControls.h"
#include "ui/ReadableLabel.h"

namespace {

constexpr int kMeasurementButtonPixels = 16;
constexpr int kProgressMinimum = 0;
constexpr int kProgressMaximum = 100;

// The bar position: the value truncated toward zero and kept within the bar's range.
int progressPosition(float value, int minimum, int maximum) {
    // The comparison is negated so that a NaN, which compares false with everything, returns the
    // minimum here instead of reaching the cast, where converting it to int would be undefined.
    if (!(value > static_cast<float>(minimum)))
        return minimum;
    // Tested before the cast, so infinity or a value too large for an int is never converted. In a
    // range of 0 to 100, 99.9 passes this test and gives 99, while 100.5 gives 100.
    if (value >= static_cast<float>(maximum))
        return maximum;
    return static_cast<int>(value);
}

}  // namespace

// Makes the controls at fixed positions and connects their clicks. The page is the parent of the
// widgets made here with new, so Qt deletes them with it and the members stay plain pointers.
ProcessPage::ProcessPage(QWidget* parent) : QWidget(parent) {
    const QFont large = windowsFont("Arial", kMeasurementButtonPixels, true);
    Button10 = makeButton(this, "Button10", "Ambient Resistance", QRect(16, 16, 210, 56));
    Button11 = makeButton(this, "Button11", "Current-Voltage Char", QRect(16, 84, 210, 56));
    Button12 = makeButton(this, "Button12", "Transient Response", QRect(16, 152, 210, 56));
    for (QPushButton* button : {Button10, Button11, Button12})
        button->setFont(large);

    constexpr int kRight = 248;
    constexpr int kComboWidth = 240;
    makeLabel(this, "Label7", "Low Level Process", kRight, 16);
    // Start passes on this box's current index, not its text, so the order of the entries carries
    // the meaning. The same holds for ComboBox2.
    ComboBox1 = makeComboBox(this, "ComboBox1", "Low Level Process", LowStateNames);
    ComboBox1->setGeometry(kRight, 16 + kCaptionHeight, kComboWidth, kEditHeight + 2);
    makeLabel(this, "Label8", "High Level Process", kRight, 66);
    ComboBox2 = makeComboBox(this, "ComboBox2", "High Level Process", HighStateNames);
    ComboBox2->setGeometry(kRight, 66 + kCaptionHeight, kComboWidth, kEditHeight + 2);
    Button2 = makeButton(this, "Button2", "Start", kRight, 122);
    Button3 = makeButton(this, "Button3", "Stop", kRight + kButtonWidth + 8, 122);

    makeLabel(this, "Label9", "Progress", 16, 548);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName("ProgressBar1");
    ProgressBar1->setAccessibleName("Progress");
    ProgressBar1->setGeometry(16, 548 + kCaptionHeight, 472, kEditHeight);
    ProgressBar1->setRange(kProgressMinimum, kProgressMaximum);
    ProgressBar1->setValue(kProgressMinimum);
    ProgressBar1->setTextVisible(false);

    ProcessMessage = new QLabel(this);
    ProcessMessage->setObjectName("ProcessMessage");
    ProcessMessage->setAccessibleName("Process message");
    // This also records the label's text as it stands, still empty, so the first notice counts as
    // a change and is announced.
    makeReadable(ProcessMessage);
    ProcessMessage->setGeometry(16, 230, 472, 4 * kEditHeight);
    ProcessMessage->setWordWrap(true);
    ProcessMessage->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ProcessMessage->setTextInteractionFlags(Qt::TextSelectableByMouse);

    JournalsLabel = new QLabel(this);
    JournalsLabel->setObjectName("JournalsLabel");
    JournalsLabel->setAccessibleName("Run journals left behind");
    // Starts 8 pixels below the message's area and ends 8 pixels short of the Recover button,
    // whose left edge is at 16 + 472 - kButtonWidth.
    JournalsLabel->setGeometry(16, 230 + 4 * kEditHeight + 8, 472 - kButtonWidth - 8,
                               3 * kEditHeight);
    JournalsLabel->setWordWrap(true);
    JournalsLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    JournalsLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    makeReadable(JournalsLabel);
    RecoverButton = makeButton(this, "RecoverButton", "Recover", 16 + 472 - kButtonWidth,
                               230 + 4 * kEditHeight + 8);

    onClick(Button10, [this] { startMeasurement(RunKind::AmbientRes); });
    onClick(Button11, [this] { startMeasurement(RunKind::CurrentVoltage); });
    onClick(Button12, [this] { startMeasurement(RunKind::Transient); });
    onClick(RecoverButton, [this] { recover(); });
    // Needs both JournalsLabel and RecoverButton to exist. Without this call the Recover button
    // would be visible at first even with nothing to recover.
    showLeftJournals();
    onClick(Button2,
            [this] { Commands.Start(ComboBox1->currentIndex(), ComboBox2->currentIndex()); });
    onClick(Button3, [] { Commands.Stop(); });
}

// Commands answers with the reason for a refusal, or an empty string when there is none. In the
// latter case the message is left alone, so an earlier notice stays on the page.
void ProcessPage::startMeasurement(RunKind run) {
    const std::string refused = Commands.StartMeasurement(run);
    if (!refused.empty())
        ProcessMessage->setText(QString::fromLocal8Bit(refused.c_str()));
}

// Asks Commands for the journals anew at each call, so the list and the button follow what is
// there now. Three journals a, b and c read "3 run journals left behind by runs that did not end:
// a, b, c".
void ProcessPage::showLeftJournals() {
    const std::vector<std::string> journals = Commands.LeftJournals();
    QString text;
    if (!journals.empty())
        text =
            QString(journals.size() == 1 ? "A run journal left behind by a run that did not end: "
                                         : "%1 run journals left behind by runs that did not "
                                           "end: ")
                .arg(journals.size());
    for (size_t i = 0; i < journals.size(); ++i)
        text += (i == 0 ? "" : ", ") + QFile::decodeName(journals[i].c_str());
    JournalsLabel->setText(text);
    JournalsLabel->setVisible(!journals.empty());
    RecoverButton->setVisible(!journals.empty());
}

// Shows one line per journal, such as "120 samples recovered into" and the file's name. An empty
// ResultFile marks a journal that gave none, and its Problem is shown instead.
void ProcessPage::recover() {
    QString text;
    for (const JournalRecovery& recovery : Commands.RecoverJournals()) {
        const std::string line =
            recovery.ResultFile.empty()
                ? recovery.Problem
                : std::to_string(recovery.Rows) + " samples recovered into " + recovery.ResultFile;
        text += (text.isEmpty() ? "" : "\n") + QFile::decodeName(line.c_str());
    }
    // Replaces the previous message, and clears it when there was nothing to recover.
    ProcessMessage->setText(text);
    showLeftJournals();
}

void ProcessPage::showProgress() {
    // The value must be clamped first: QProgressBar ignores a value outside its range, so the bar
    // would otherwise stay at its old position.
    ProgressBar1->setValue(progressPosition(Variables.Progress.Value, ProgressBar1->minimum(),
                                            ProgressBar1->maximum()));
}

void ProcessPage::showNotice(const std::string& text) {
    ProcessMessage->setText(QString::fromLocal8Bit(text.c_str()));
    // A run that ended without its result file leaves its journal.
    showLeftJournals();
}
