// Status bar fields from the controller, the device record and the settings values.
#include "ui/LinkStatusBar.h"

#include <QFile>
#include <QLabel>
#include <filesystem>

#include "control/Controller.h"
#include "records/QuorinMetDevice.h"
#include "records/Settings.h"
#include "ui/PortDevice.h"
#include "ui/ReadableLabel.h"

namespace {

constexpr uint32_t kRefreshInterval = 250;  // ms
constexpr int32_t kStateGroupMask = 0xF0;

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

// The name of the high-level process that runs, or empty when idle.
const char* runName(int32_t highState) {
    // Item 1 is STOP, which ends a run rather than being one.
    for (size_t i = 2; i < HighCodes.size(); ++i)
        if (HighCodes[i] == (highState & kStateGroupMask))
            return HighStateNames[i];
    return "";
}

}  // namespace

LinkStatusBar::LinkStatusBar(QWidget* parent, QLabel* reasonLabel)
    : QStatusBar(parent),
      ReasonLabel(reasonLabel),
      SeenRecordFile(Settings.RecordFile),
      SeenTransientFile(Settings.TransientFile) {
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
    Rates.sample(nowMs, QuorinMetDevice.TxCount, QuorinMetDevice.RxCount, open);

    if (open && DeviceOfPortOpenedUs != c.PortOpenedUs) {
        DeviceText = fileText(portDeviceTarget(c.OpenPortNo));
        DeviceOfPortOpenedUs = c.PortOpenedUs;
    }
    showText(DeviceLabel, open ? DeviceText : QString("no device"));
    showText(StateLabel, QString("link ") + linkStateName(Rates.State));
    showText(RatesLabel, QString("%1 sent/s, %2 replies/s")
                             .arg(Rates.SentPerSecond, 0, 'f', 0)
                             .arg(Rates.RepliesPerSecond, 0, 'f', 0));
    showText(RestartsLabel, QString("watchdog restarts: %1").arg(c.WatchdogRestarts));
    showRunFile();
    showReason(open);
}

void LinkStatusBar::showRunFile() {
    for (auto [name, seen] : {std::pair{&Settings.RecordFile, &SeenRecordFile},
                              std::pair{&Settings.TransientFile, &SeenTransientFile}}) {
        if (*name != *seen) {
            *seen = *name;
            LastRunFile = *name;
        }
    }
    const char* run = runName(QuorinMetDevice.HighState);
    std::error_code error;
    const std::string folder = std::filesystem::current_path(error).string();
    QString text;
    if (*run != '\0')
        text = QString("%1 runs; its file goes to %2 at the end").arg(run, fileText(folder));
    else if (!LastRunFile.empty())
        text = "wrote " + fileText(LastRunFile);
    showText(RunFileLabel, text);
}

void LinkStatusBar::showReason(bool open) {
    const CQuorinMetController& c = Controller;
    // The port found the reason when it tried to open; before any try there is none.
    const PortOpenFailure noTry;
    const std::string reason = linkDownText(open, c.Port ? c.Port->OpenFailure : noTry, Rates.State,
                                            c.SilentRestarts, c.LastSilentRestart);
    showText(ReasonLabel, reason.empty() ? QString() : "Link down: " + fileText(reason));
}
