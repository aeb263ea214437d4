// Status bar fields from the session's news of the link and the runs.
#include "ui/LinkStatusBar.h"

#include <QFile>
#include <QLabel>
#include <filesystem>

#include "control/BrokerText.h"
#include "process/ProcessStateNames.h"
#include "ui/ElidedLabel.h"
#include "ui/PortDevice.h"
#include "ui/ReadableLabel.h"

namespace {

// A field too narrow for its text shows it shortened, the whole text in its tool tip.
ElidedLabel* addField(QStatusBar* bar, const char* name, const char* accessibleName, int stretch) {
    // The object name lets the field be found among the bar's children. Stretch is the field's
    // share of the spare width.
    auto* label = new ElidedLabel(bar);
    label->setObjectName(name);
    label->setAccessibleName(accessibleName);
    makeReadable(label);
    bar->addWidget(label, stretch);
    return label;
}

// Setting an equal text again is skipped, so news that changes nothing costs no new layout or
// repaint.
void showText(QLabel* label, const QString& text) {
    if (label->text() != text)
        label->setText(text);
}

// Names from the standard library are bytes in the local file name encoding. decodeName turns them
// into text, which a plain UTF-8 conversion could garble.
QString fileText(const std::string& name) {
    return QFile::decodeName(name.c_str());
}

}  // namespace

LinkStatusBar::LinkStatusBar(QWidget* parent) : QStatusBar(parent) {
    setObjectName("LinkStatusBar");
    setSizeGripEnabled(false);
    // The stretches of the five fields shown from the start add up to 12, so the run file with 4
    // gets about a third of the spare width.
    DeviceLabel = addField(this, "DeviceLabel", "Device", 3);
    StateLabel = addField(this, "StateLabel", "Link state", 2);
    RatesLabel = addField(this, "RatesLabel", "Messages per second", 2);
    RestartsLabel = addField(this, "RestartsLabel", "Watchdog restarts", 1);
    RunFileLabel = addField(this, "RunFileLabel", "Run file", 4);
    BrokerLabel = addField(this, "BrokerLabel", "Fleet broker", 1);
    BrokerLabel->hide();
}

void LinkStatusBar::showLink(const LinkChanged& link) {
    // The opening time serves as the key of the kept text. An opening at 5000 differs from the
    // initial 0 and is looked up; further news with 5000 reuses DeviceText, and a reopening at
    // 9000 looks again.
    if (link.Open && DeviceOfPortOpenedUs != link.OpenedUs) {
        DeviceText = fileText(portDeviceTarget(link.PortNo));
        DeviceOfPortOpenedUs = link.OpenedUs;
    }
    showText(DeviceLabel, link.Open ? DeviceText : QString("no device"));
    showText(StateLabel, QString("link ") + linkStateName(link.State));
    showText(RatesLabel, QString("%1 sent/s, %2 replies/s")
                             .arg(link.SentPerSecond, 0, 'f', 0)
                             .arg(link.RepliesPerSecond, 0, 'f', 0));
    showText(RestartsLabel, QString("watchdog restarts: %1").arg(link.Restarts));
}

void LinkStatusBar::showBroker(const BrokerChanged& broker) {
    showText(BrokerLabel, QString("broker ") + brokerStateName(broker.State));
    // A tool tip set here takes the place of the one ElidedLabel shows for a shortened text.
    BrokerLabel->setToolTip(QString::fromStdString(brokerText(broker)));
    BrokerLabel->show();
}

void LinkStatusBar::showRunStarted(RunKind run) {
    // With an error code, a working folder that cannot be told gives an empty path instead of an
    // exception.
    std::error_code error;
    const std::string folder = std::filesystem::current_path(error).string();
    showText(RunFileLabel, QString("%1 runs; its file goes to %2 at the end")
                               .arg(runStateName(run), fileText(folder)));
}

void LinkStatusBar::showRunEnded(const RunOutcome& outcome) {
    // Only a file that was written is named as written.
    const std::string text =
        outcome.Files.empty()
            ? std::string(runEndName(outcome.End)) +
                  (outcome.KeptJournal.empty() ? std::string()
                                               : ", samples kept in " + outcome.KeptJournal)
            : "wrote " + outcome.Files.front();
    // The whole line is decoded as a file name because it may contain one; the plain ASCII words
    // around the name come through unchanged.
    showText(RunFileLabel, fileText(text));
}
