// The status bar under the window: device in use, link state, messages and replies per second,
// watchdog restarts and the run's file, drawn from the session's news.
#pragma once

#include <QStatusBar>
#include <cstdint>
#include <string>

#include "control/SessionEvent.h"

class ElidedLabel;

class LinkStatusBar : public QStatusBar {
    Q_OBJECT

public:
    explicit LinkStatusBar(QWidget* parent);

    // The link's news: device, state, rates and restarts.
    void showLink(const LinkChanged& link);
    // A run began: its file goes to the working folder at the end.
    void showRunStarted(RunKind run);
    // A run ended: the file it wrote, or how it ended and where its samples are kept.
    void showRunEnded(const RunOutcome& outcome);
    // The fleet's broker: its state; the field appears with the first news of it.
    void showBroker(const BrokerChanged& broker);

    ElidedLabel* DeviceLabel = nullptr;
    ElidedLabel* StateLabel = nullptr;
    ElidedLabel* RatesLabel = nullptr;
    ElidedLabel* RestartsLabel = nullptr;
    ElidedLabel* RunFileLabel = nullptr;
    ElidedLabel* BrokerLabel = nullptr;  // hidden while no broker is configured

private:
    // The device is looked up once per opening of the port (a walk through the executable's
    // folder and the port's links), not at every piece of news.
    QString DeviceText;
    uint64_t DeviceOfPortOpenedUs = 0;  // the opening it belongs to; 0 before the first
};
