// Status bar fields from the controller, the device record and the settings values.
#include "ui/LinkStatusBar.h"

#include <QFile>
#include <QLabel>
#include <filesystem>

#include "control/Controller.h"
#include "control/RunOutcome.h"
#include "platform/ExecutablePath.h"
#include "process/ProcessStateNames.h"
#include "records/QuorinMetDevice.h"
#include "ui/PortDevice.h"
#include "ui/ReadableLabel.h"

namespace {

constexpr uint32_t kRefreshInterval = 250;  // ms

QLabel* addField(QStatusBar* bar, const char* name, const char* accessibleName, int stretch) {
    auto* label = new QLabel(bar);
    label->setObjectName(name);
    label->setAccessibleName(accessibleName);
    makeReadable(label);
    bar->addWidget(label, stretch);
    return label;
}

void showText(QLabel* label, const QString& text) {
    if (label->text() != text)
        label->setText(text);
}

QString fileText(const std::string& name) {
    return QFile::decodeName(name.c_str());
}

}  // namespace

LinkStatusBar::LinkStatusBar(QWidget* parent, QLabel* reasonLabel)
    : QStatusBar(parent),
      ReasonLabel(reasonLabel),
      OutcomeObserver(RunOutcomes.Add([this](const RunOutcome& outcome) {
          // Only a file that was written is named as written.
          LastRunFile =
              outcome.Files.empty()
                  ? std::string(runEndName(outcome.End)) +
                        (outcome.KeptJournal.empty() ? std::string()
                                                     : ", samples kept in " + outcome.KeptJournal)
                  : "wrote " + outcome.Files.front();
      })) {
    setObjectName("LinkStatusBar");
    setSizeGripEnabled(false);
    DeviceLabel = addField(this, "DeviceLabel", "Device", 3);
    StateLabel = addField(this, "StateLabel", "Link state", 2);
    RatesLabel = addField(this, "RatesLabel", "Messages per second", 2);
    RestartsLabel = addField(this, "RestartsLabel", "Watchdog restarts", 1);
    RunFileLabel = addField(this, "RunFileLabel", "Run file", 4);
}

void LinkStatusBar::refresh(uint32_t nowMs) {
    if (Refreshed && nowMs - RefreshedAt < kRefreshInterval)
        return;
    Refreshed = true;
    RefreshedAt = nowMs;
    const CQuorinMetController& c = Controller;
    const bool open = c.Port && c.Port->present();
    Health.sample(nowMs);

    if (open && DeviceOfPortOpenedUs != c.PortOpenedUs) {
        DeviceText = fileText(portDeviceTarget(c.OpenPortNo));
        DeviceOfPortOpenedUs = c.PortOpenedUs;
    }
    showText(DeviceLabel, open ? DeviceText : QString("no device"));
    showText(StateLabel, QString("link ") + linkStateName(Health.State));
    showText(RatesLabel, QString("%1 sent/s, %2 replies/s")
                             .arg(Health.SentPerSecond, 0, 'f', 0)
                             .arg(Health.RepliesPerSecond, 0, 'f', 0));
    showText(RestartsLabel, QString("watchdog restarts: %1").arg(Health.Restarts));
    showRunFile();
    showText(ReasonLabel,
             Health.DownText.empty() ? QString() : "Link down: " + fileText(Health.DownText));
}

LinkStatusBar::~LinkStatusBar() {
    RunOutcomes.Remove(OutcomeObserver);
}

void LinkStatusBar::showRunFile() {
    const char* run = runStateName(QuorinMetDevice.HighState);
    std::error_code error;
    const std::string folder = std::filesystem::current_path(error).string();
    QString text;
    if (*run != '\0')
        text = QString("%1 runs; its file goes to %2 at the end").arg(run, fileText(folder));
    else
        text = fileText(LastRunFile);
    showText(RunFileLabel, text);
}
