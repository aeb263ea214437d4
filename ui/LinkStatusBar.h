// The status bar under the window: device in use, link state, messages and replies per second,
// watchdog restarts and the run's file; it also keeps the Config page's "why the link is down".
#pragma once

#include <QStatusBar>
#include <cstdint>
#include <string>

#include "control/LinkHealth.h"

class QLabel;

class LinkStatusBar : public QStatusBar {
    Q_OBJECT

public:
    // reasonLabel: the Config page's label beside the port, told why the link is down.
    LinkStatusBar(QWidget* parent, QLabel* reasonLabel);

    // Called every tick; does its work a few times a second.
    void refresh(uint32_t nowMs);

    QLabel* DeviceLabel = nullptr;
    QLabel* StateLabel = nullptr;
    QLabel* RatesLabel = nullptr;
    QLabel* RestartsLabel = nullptr;
    QLabel* RunFileLabel = nullptr;

private:
    void showRunFile();

    QLabel* ReasonLabel;
    LinkHealth Health;
    uint32_t RefreshedAt = 0;
    bool Refreshed = false;
    // The device is looked up once per opening of the port (a walk through the executable's
    // folder and the port's links), not at every refresh.
    QString DeviceText;
    uint64_t DeviceOfPortOpenedUs = 0;  // the opening it belongs to; 0 before the first
    // The result file names as last seen: a run's file is named when it is written.
    std::string SeenRecordFile;
    std::string SeenTransientFile;
    std::string LastRunFile;
};
