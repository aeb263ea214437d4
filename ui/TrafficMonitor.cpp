// The traffic monitor window.
#include "ui/TrafficMonitor.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>
#include <fstream>

#include "control/Controller.h"
#include "ui/ErrorBox.h"

namespace {

const QColor kSentColour(0, 0, 160);
const QColor kReceivedColour(0, 110, 0);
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

TrafficMonitor::TrafficMonitor(QWidget* parent) : QWidget(parent, Qt::Window) {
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
    Lines = new QPlainTextEdit(this);
    Lines->setObjectName("Lines");
    Lines->setAccessibleName("Traffic");
    Lines->setReadOnly(true);
    Lines->setLineWrapMode(QPlainTextEdit::NoWrap);
    Lines->setMaximumBlockCount(static_cast<int>(TrafficLog::kCapacity));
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

    SaveDialog = [this] {
        return QFileDialog::getSaveFileName(this, "Save traffic", QString(),
                                            "Text files (*.txt);;All files (*)");
    };

    RedrawTimer = new QTimer(this);
    RedrawTimer->setInterval(kRedrawMs);
    connect(RedrawTimer, &QTimer::timeout, this, [this] { redraw(); });
    connect(Filter, &QLineEdit::textChanged, this, [this] { rebuild(); });
    connect(WallClock, &QCheckBox::toggled, this, [this] { rebuild(); });
    connect(Pause, &QCheckBox::toggled, this, [this](bool paused) {
        if (!paused)
            redraw();
    });
    connect(Clear, &QPushButton::clicked, this, [this] {
        Log.clear();
        rebuild();
    });
    connect(Save, &QPushButton::clicked, this, showingErrors([this] { saveToFile(); }));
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
    showCounts();
    if (Pause->isChecked())
        return;
    const uint64_t fresh = Log.added() - Drawn;
    if (fresh == 0)
        return;
    // More came than the log keeps: what was drawn has been dropped from it as well.
    if (fresh >= Log.size()) {
        rebuild();
        return;
    }
    appendFrom(Log.size() - static_cast<size_t>(fresh));
}

void TrafficMonitor::rebuild() {
    Lines->clear();
    appendFrom(0);
    showCounts();
}

void TrafficMonitor::appendFrom(size_t first) {
    const std::string filter = Filter->text().toStdString();
    const bool wallClock = WallClock->isChecked();
    QTextCursor cursor(Lines->document());
    cursor.movePosition(QTextCursor::End);
    cursor.beginEditBlock();
    QTextCharFormat format;
    for (size_t i = first; i < Log.size(); ++i) {
        const TrafficEntry& entry = Log.at(i);
        if (!namesVariable(entry.Text, filter))
            continue;
        if (!Lines->document()->isEmpty())
            cursor.insertBlock();
        format.setForeground(entry.Direction == LineDirection::Sent ? kSentColour
                                                                    : kReceivedColour);
        // Escaped text is plain ASCII.
        cursor.insertText(
            QString::fromLatin1(formatTrafficLine(entry, Controller.PortOpenedUs, wallClock)),
            format);
    }
    cursor.endEditBlock();
    Drawn = Log.added();
    Lines->ensureCursorVisible();
    Lines->moveCursor(QTextCursor::End);
}

QString TrafficMonitor::shownText() const {
    return Lines->toPlainText();
}

void TrafficMonitor::saveToFile() {
    const QString name = SaveDialog();
    if (name.isEmpty())
        return;
    const std::string path = QFile::encodeName(name).toStdString();
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << shownText().toStdString() << '\n';
    if (!file.flush())
        showErrorBox(QString("Unable to write to %1").arg(name));
}

void TrafficMonitor::showCounts() {
    Counts->setText(QString("%1 lines kept of %2, %3 cut at 1000 characters, %4 with bytes that "
                            "are not text")
                        .arg(Log.size())
                        .arg(Log.added())
                        .arg(Log.cutLines())
                        .arg(Log.nonTextLines()));
}
