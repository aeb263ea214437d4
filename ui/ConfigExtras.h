// The Config page's additions below its settings: why the link is down, where the files go, and
// how the fleet's broker does.
#pragma once

class QLabel;
class QWidget;

struct ConfigExtras {
    QLabel* LinkReason = nullptr;
    QLabel* Broker = nullptr;  // the fleet's broker: its state or why not connected
    QLabel* SettingsPath = nullptr;
    QLabel* ResultsFolder = nullptr;
};

// Adds the labels to the page in the free space above Apply and Cancel; the two paths are
// filled at once (they do not change while the program runs).
ConfigExtras addConfigExtras(QWidget* page);
