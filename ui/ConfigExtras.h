// The Config page's additions below its settings: why the link is down and where the files go.
#pragma once

class QLabel;
class QWidget;

struct ConfigExtras {
    QLabel* LinkReason = nullptr;
    QLabel* SettingsPath = nullptr;
    QLabel* ResultsFolder = nullptr;
};

// Adds the labels to the page in the free space above Apply and Cancel; the two paths are
// filled at once (they do not change while the program runs).
ConfigExtras addConfigExtras(QWidget* page);
