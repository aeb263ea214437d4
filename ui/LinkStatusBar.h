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
    ~LinkStatusBar() override;
    LinkStatusBar(const LinkStatusBar&) = delete;
    LinkStatusBar& operator=(const LinkStatusBar&) = delete;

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
    // How the last run ended: "wrote <file>", or its end and where its samples are kept.
    std::string LastRunFile;
    int OutcomeObserver = 0;
};
