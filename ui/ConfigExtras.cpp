// The link-down reason and the settings file and results folder paths on the Config page.
#include "ui/ConfigExtras.h"

#include <QFile>
#include <QLabel>
#include <filesystem>

#include "store/SettingsFile.h"
#include "ui/PageControls.h"
#include "ui/ReadableLabel.h"

namespace {

// The labels stand at fixed pixel positions, so these blocks must be kept apart by hand: the
// reason ends at 352 + 48 = 400, before the settings caption at 404, and the broker text ends at
// 504 + 48 = 552.
constexpr int kLeft = 16;
constexpr int kWidth = 475;
constexpr int kReasonTop = 352;
constexpr int kReasonHeight = 48;  // three lines, up to the settings file caption
constexpr int kSettingsTop = 404;
constexpr int kResultsTop = 452;
constexpr int kBrokerTop = 504;
constexpr int kBrokerHeight = 48;  // three lines, up to Apply
const QColor kReasonColour(160, 0, 0);

// A caption with a path under it that can be selected and copied.
QLabel* addPath(QWidget* page, const char* name, const char* caption, int top,
                const QString& path) {
    auto* title = new QLabel(caption, page);
    title->setObjectName(QString(name) + "Caption");
    title->move(kLeft, top);
    // No layout sizes the caption, so it is fitted to its text here.
    title->adjustSize();
    auto* label = new QLabel(path, page);
    label->setObjectName(name);
    label->setAccessibleName(caption);
    makeReadable(label);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setGeometry(kLeft, top + kCaptionHeight, kWidth, kEditHeight);
    // The label is 475 pixels wide and does not wrap; the tooltip still gives a longer path in
    // full.
    label->setToolTip(path);
    return label;
}

// Without a settings file object the path is empty, and so is its label.
QString settingsPath() {
    return QuorinMetVars.IniFile ? QFile::decodeName(QuorinMetVars.IniFile->Path.c_str())
                                 : QString();
}

// Reads the process's working directory. The overload with an error code does not throw: on
// failure it returns an empty path and the label stays blank.
QString resultsFolder() {
    std::error_code error;
    return QFile::decodeName(std::filesystem::current_path(error).c_str());
}

}  // namespace

// The page owns the labels as their parent; the returned struct only points at them. LinkReason
// and Broker start without text, and ConfigPage fills them in showLinkDown and showBroker.
ConfigExtras addConfigExtras(QWidget* page) {
    ConfigExtras extras;
    extras.LinkReason = new QLabel(page);
    extras.LinkReason->setObjectName("LinkReasonLabel");
    extras.LinkReason->setAccessibleName("Link");
    makeReadable(extras.LinkReason);
    extras.LinkReason->setWordWrap(true);
    // A label centres its text vertically by default, which would leave a one-line reason floating
    // in the middle of the three-line box.
    extras.LinkReason->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    extras.LinkReason->setTextInteractionFlags(Qt::TextSelectableByMouse);
    extras.LinkReason->setGeometry(kLeft, kReasonTop, kWidth, kReasonHeight);
    QPalette palette = extras.LinkReason->palette();
    palette.setColor(QPalette::WindowText, kReasonColour);
    extras.LinkReason->setPalette(palette);
    extras.Broker = new QLabel(page);
    extras.Broker->setObjectName("BrokerLabel");
    extras.Broker->setAccessibleName("Fleet broker");
    makeReadable(extras.Broker);
    extras.Broker->setWordWrap(true);
    extras.Broker->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    extras.Broker->setTextInteractionFlags(Qt::TextSelectableByMouse);
    extras.Broker->setGeometry(kLeft, kBrokerTop, kWidth, kBrokerHeight);
    extras.SettingsPath =
        addPath(page, "SettingsPathLabel", "Settings file", kSettingsTop, settingsPath());
    extras.ResultsFolder =
        addPath(page, "ResultsFolderLabel", "Results folder", kResultsTop, resultsFolder());
    return extras;
}
