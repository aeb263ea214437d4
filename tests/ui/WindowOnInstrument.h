// For the documentation's screenshots: the real window against the in-process simulator, shown
// and past the instrument's start-up writes.
#pragma once

#include <QSize>
#include <QTest>
#include <memory>

#include "control/Session.h"
#include "tests/ui/SimulatedInstrument.h"
#include "ui/UnitQuorinMetMain.h"

struct WindowOnInstrument {
    static constexpr int kStartUpMs = 2000;

    Session Core;
    SimulatedInstrument Instrument;
    std::unique_ptr<TForm1> Window;  // last: it goes before what it uses

    // Shows the window at the size (its designed size when none is given) and waits until the
    // polling is under way; false when the simulator's port or the display fails.
    bool show(QSize size = {}) {
        if (!Instrument.open())
            return false;
        Window = std::make_unique<TForm1>(Core);
        if (size.isValid())
            Window->resize(size);
        Window->show();
        if (!QTest::qWaitForWindowExposed(Window.get()))
            return false;
        QTest::qWait(kStartUpMs);
        return true;
    }
};
