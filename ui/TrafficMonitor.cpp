// The traffic monitor window.
#include "ui/TrafficMonitor.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/ChosenFile.h"
#include "ui/ErrorBox.h"
#include "ui/TrafficLines.h"
#include "ui/TrafficRowDelegate.h"

namespace {

// Shows the traffic log in a window that redraws by timer rather than for each line. While the
// window is shown, the log is watched and each timeout lets the model catch up; a flood of lines
// thins the redraws out, and a pause holds the rows still while the counts go on. A new filter,
// another time form or a cleared log takes the other path, which builds the rows anew at once.
// Saving writes the model's rows, not just those in sight.
constexpr int kWidth = 720;
constexpr int kHeight = 480;

QCheckBox* makeCheckBox(QWidget* parent, const char* name, const char* caption) {
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    return box;
}

QPushButton* makeButton(QWidget* parent, const char* name, const char* caption) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    return button;
}

}  // namespace

// The model keeps a reference to the session, so the session must outlive the window's use of it.
TrafficMonitor::TrafficMonitor(const Session& session, QWidget* parent)
    : QWidget(parent, Qt::Window) {
    setObjectName("TrafficMonitor");
    setWindowTitle("Traffic Monitor");
    resize(kWidth, kHeight);

    auto* filterLabel = new QLabel("Variable", this);
    Filter = new QLineEdit(this);
    Filter->setObjectName("Filter");
    Filter->setAccessibleName("Variable");
    filterLabel->setBuddy(Filter);
    Pause = makeCheckBox(this, "Pause", "Pause");
    WallClock = makeCheckBox(this, "WallClock", "Wall-clock time");
    Clear = makeButton(this, "Clear", "Clear");
    Save = makeButton(this, "Save", "Save...");
    Counts = new QLabel(this);
    Counts->setObjectName("Counts");
    // Its text changes with every redraw; a fixed height and an ignored width keep that from
    // laying the window out again each time.
    Counts->setTextFormat(Qt::PlainText);
    Counts->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    Model = new TrafficLines(Log, session, this);
    Lines = new QListView(this);
    Lines->setObjectName("Lines");
    Lines->setAccessibleName("Traffic");
    Lines->setModel(Model);
    // The view does not take ownership of a delegate set on it; the parent given here does.
    Rows = new TrafficRowDelegate(Lines);
    Lines->setItemDelegate(Rows);
    // One height for every row: the view places rows without measuring each.
    Lines->setUniformItemSizes(true);
    Lines->setFont(QFont("Liberation Mono"));

    auto* controls = new QHBoxLayout;
    controls->addWidget(filterLabel);
    controls->addWidget(Filter);
    controls->addWidget(Pause);
    controls->addWidget(WallClock);
    controls->addWidget(Clear);
    controls->addWidget(Save);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(controls);
    layout->addWidget(Lines);
    layout->addWidget(Counts);

    // The file name is asked for through this callable, so saveToFile does not depend on the
    // dialog itself.
    SaveDialog = [this] {
        return QFileDialog::getSaveFileName(this, "Save traffic", QString(),
                                            "Text files (*.txt);;All files (*)");
    };

    // Only set up here; showEvent starts it and hideEvent stops it.
    RedrawTimer = new QTimer(this);
    RedrawTimer->setInterval(kRedrawMs);
    connect(RedrawTimer, &QTimer::timeout, this, [this] { redraw(); });
    connect(Filter, &QLineEdit::textChanged, this, [this] { rebuild(); });
    connect(WallClock, &QCheckBox::toggled, this, [this] { rebuild(); });
    connect(Pause, &QCheckBox::toggled, this, [this](bool paused) {
        if (!paused) {
            // At 0 the redraw below is not skipped even if many lines came in during the pause.
            FloodedRedraws = 0;
            redraw();
        }
    });
    connect(Clear, &QPushButton::clicked, this, [this] {
        Log.clear();
        rebuild();
    });
    connect(Save, &QPushButton::clicked, this, showingErrors([this] { saveToFile(); }));
    // Fills the label before the first timeout.
    showCounts();
}

void TrafficMonitor::showEvent(QShowEvent* event) {
    Log.watch();
    RedrawTimer->start();
    QWidget::showEvent(event);
}

void TrafficMonitor::hideEvent(QHideEvent* event) {
    // Closed, the monitor costs the link nothing: no watcher, no timer.
    Log.stopWatching();
    RedrawTimer->stop();
    QWidget::hideEvent(event);
}

void TrafficMonitor::redraw() {
    // A total below the last one seen means that the count has started over, so all lines counted
    // since then are new.
    const uint64_t arrived = Log.added() >= RedrawnAt ? Log.added() - RedrawnAt : Log.added();
    const int rowHeight = std::max(1, Lines->fontMetrics().lineSpacing());
    // More new lines than fit in the view count as a flood: at a height of 400 and rows of 16,
    // that is 26 lines or more. The height of a row is held to at least 1 to keep the division
    // defined.
    if (arrived > static_cast<uint64_t>(Lines->viewport()->height() / rowHeight)) {
        // The first redraw of a flood goes through, then one in kFloodRedrawEvery. A skipped one
        // leaves RedrawnAt alone, so the lines add up until the next that is drawn.
        if (FloodedRedraws++ % kFloodRedrawEvery != 0)
            return;
    } else {
        FloodedRedraws = 0;
    }
    RedrawnAt = Log.added();
    showCounts();
    if (Pause->isChecked())
        return;
    // Read before the model follows, because added rows can move the maximum away from the current
    // value.
    const bool atEnd = Lines->verticalScrollBar()->value() == Lines->verticalScrollBar()->maximum();
    Model->follow();
    // Following the newest lines unless the operator has scrolled back.
    if (atEnd)
        Lines->scrollToBottom();
}

// Runs at each change of the filter text, and during a pause too. Unlike redraw it goes to the
// newest line wherever the view was scrolled.
void TrafficMonitor::rebuild() {
    Rows->forget();
    Model->rebuild(Filter->text().toStdString(), WallClock->isChecked());
    Lines->scrollToBottom();
    showCounts();
}

QColor TrafficMonitor::rowColour(int row) const {
    // A row that does not exist yields an empty variant, and so an invalid colour.
    return Model->data(Model->index(row), Qt::ForegroundRole).value<QColor>();
}

QString TrafficMonitor::shownText() const {
    QString text;
    for (int row = 0; row < Model->rowCount(); ++row)
        text += QString::fromLatin1(Model->rowText(row)) + '\n';
    return text;
}

void TrafficMonitor::saveToFile() {
    const QString name = SaveDialog();
    // An empty name means that the dialog was cancelled.
    if (name.isEmpty())
        return;
    // The lines that came in since the last redraw belong to the view too.
    if (!Pause->isChecked())
        Model->follow();
    saveChosenFile(name, shownText().toStdString());
}

void TrafficMonitor::showCounts() {
    // Each arg call fills the lowest marker left, so the order of the calls must match the
    // numbering in the text.
    Counts->setText(QString("%1 lines kept of %2, %3 cut at 1000 characters, %4 with bytes that "
                            "are not text")
                        .arg(Log.size())
                        .arg(Log.added())
                        .arg(Log.cutLines())
                        .arg(Log.nonTextLines()));
}
