// The resizable window of its own that the Plot page can move into, and the page's moves in and
// out of it with the place and view kept in the settings file.
#include "ui/PlotWindow.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/WriteError.h"
#include "store/SettingsFile.h"
#include "store/WindowPlace.h"
#include "ui/CommandLine.h"
#include "ui/ErrorBox.h"
#include "ui/PlotPage.h"

namespace {

// Moves the one page widget between its tab and a top-level window by reparenting it, so plot,
// controls and data go along unchanged. openOwnWindow() remembers the tab in Home, and
// leaveOwnWindow(), shared by closing the window and by saveState(), puts the page back there. A
// non-null OwnWindow marks the page as away. View, place and open flag are kept as integer
// settings, which restoreState() reads back.
constexpr const char* kPlotWindowKeys = "PlotWindow";
constexpr const char* kPlotViewKey = "PlotView";
constexpr int kWindowWidth = 800;
constexpr int kWindowHeight = 600;

void writeKeys(const std::vector<std::pair<std::string, int32_t>>& keys) {
    try {
        WriteExtraKeys(QuorinMetVars, keys);
    } catch (const platform::WriteError& error) {
        showErrorBox(QString::fromLocal8Bit(error.what()));
    }
}

std::vector<std::pair<std::string, int32_t>> placeKeys(const QRect& frame, bool open) {
    return WindowPlaceKeys(
        kPlotWindowKeys, {frame.left(), frame.top(), frame.width(), frame.height(), open ? 1 : 0});
}

}  // namespace

PlotWindow::PlotWindow(QWidget* parent, std::function<void()> closing)
    : QWidget(parent, Qt::Window), Closing(std::move(closing)) {
    setObjectName("PlotWindow");
    setWindowTitle(QString::fromStdString(titleWithProfile("QuorinMet Plot")));
    setAccessibleName("Plot window");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

void PlotWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    if (Closing)
        Closing();
}

void PlotPage::openOwnWindow() {
    if (OwnWindow != nullptr)
        return;
    // Taken before addWidget() below makes the new window the page's parent; afterwards the tab
    // could no longer be found this way.
    Home = parentWidget();
    OwnWindow = new PlotWindow(window(), [this] { returnFromOwnWindow(); });
    OwnWindow->layout()->addWidget(this);
    const WindowPlace place = ReadWindowPlace(QuorinMetVars, kPlotWindowKeys);
    if (place.placed())
        OwnWindow->setGeometry(place.Left, place.Top, place.Width, place.Height);
    else
        OwnWindow->resize(kWindowWidth, kWindowHeight);
    if (Home != nullptr) {
        if (AwayNote == nullptr) {
            AwayNote = new QLabel("The plot is open in its own window.", Home);
            AwayNote->setObjectName("PlotAwayNote");
            AwayNote->setAlignment(Qt::AlignCenter);
            Home->layout()->addWidget(AwayNote);
        }
        AwayNote->show();
    }
    WindowButton->setText("Back to the &page");
    WindowButton->setAccessibleName("Return plot to its page");
    OwnWindow->show();
    show();
    emit ownWindowChanged(true);
}

void PlotPage::returnFromOwnWindow() {
    if (OwnWindow == nullptr)
        return;
    const QRect frame = leaveOwnWindow();
    writeKeys(placeKeys(frame, false));
}

void PlotPage::restoreState() {
    int32_t shown = 0;
    QuorinMetVars.ReadInt(kPlotViewKey, shown);
    // A stored index outside the selector is pulled to its nearest entry: with four views, 9
    // becomes 3 and -2 becomes 0.
    showView(static_cast<View>(std::clamp(shown, 0, ViewBox->count() - 1)));
    if (ReadWindowPlace(QuorinMetVars, kPlotWindowKeys).Open != 0)
        openOwnWindow();
}

void PlotPage::saveState() {
    const bool open = inOwnWindow();
    std::vector<std::pair<std::string, int32_t>> keys = {{kPlotViewKey, ViewBox->currentIndex()}};
    if (open) {
        // The page is taken back here, yet the place is stored as open, so that the next start
        // opens the window again.
        const auto place = placeKeys(leaveOwnWindow(), true);
        keys.insert(keys.end(), place.begin(), place.end());
    } else {
        // The stored place is written back with only its open flag cleared, so the window later
        // reopens where it last stood.
        WindowPlace place = ReadWindowPlace(QuorinMetVars, kPlotWindowKeys);
        place.Open = 0;
        const auto kept = WindowPlaceKeys(kPlotWindowKeys, place);
        keys.insert(keys.end(), kept.begin(), kept.end());
    }
    // At close the settings write follows at once and reports a file it cannot write; one box
    // for the one file is enough.
    try {
        WriteExtraKeys(QuorinMetVars, keys);
    } catch (const platform::WriteError&) {
    }
}

QRect PlotPage::leaveOwnWindow() {
    // Needs a non-null OwnWindow. Clearing it first makes a nested returnFromOwnWindow() do
    // nothing, and inOwnWindow() is already false when the signal goes out.
    PlotWindow* away = std::exchange(OwnWindow, nullptr);
    // geometry() excludes the window's frame, as does the setGeometry() that restores it, so the
    // place does not drift.
    const QRect frame = away->geometry();
    // The page must leave the window before that is deleted, since a Qt parent deletes its
    // children. setParent() also hides the page, hence the show() below.
    setParent(Home);
    if (Home != nullptr)
        Home->layout()->addWidget(this);
    if (AwayNote != nullptr)
        AwayNote->hide();
    WindowButton->setText("Own &window");
    WindowButton->setAccessibleName("Open plot in its own window");
    show();
    away->hide();
    // Deferred because this can run inside the window's own closeEvent().
    away->deleteLater();
    emit ownWindowChanged(false);
    return frame;
}
