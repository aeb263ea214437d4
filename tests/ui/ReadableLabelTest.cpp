// Readable labels as a screen reader meets them: the name and the text through the accessible
// interface, and the announcement of a new text as the bridge to the accessibility bus gets it.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleBridgePlugin>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QLabel>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <vector>

#include "ui/ReadableLabel.h"

namespace {

struct Announcement {
    QObject* Object;
    QAccessible::Event Type;
    QString Removed;   // text updates: the old text
    QString Inserted;  // text updates: the new text
};

std::vector<Announcement> Announcements;

// Stands where the platform's bridge to the accessibility bus (AT-SPI) stands: it is told every
// accessibility event the program raises.
class RecordingBridge : public QAccessibleBridge {
public:
    void setRootObject(QAccessibleInterface*) override {}
    void notifyAccessibilityUpdate(QAccessibleEvent* event) override {
        Announcement announcement{event->object(), event->type(), {}, {}};
        if (event->type() == QAccessible::TextUpdated) {
            const auto* update = static_cast<QAccessibleTextUpdateEvent*>(event);
            announcement.Removed = update->textRemoved();
            announcement.Inserted = update->textInserted();
        }
        Announcements.push_back(announcement);
    }
};

}  // namespace

// Linked in as a static plugin: Qt loads the bridges of the accessibility framework as plugins.
class RecordingBridgePlugin : public QAccessibleBridgePlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QAccessibleBridgeFactoryInterface_iid FILE "RecordingBridge.json")

public:
    // Qt keeps the bridges it made to the end without deleting them: one that lives as long.
    QAccessibleBridge* create(const QString&) override {
        static RecordingBridge bridge;
        return &bridge;
    }
};

Q_IMPORT_PLUGIN(RecordingBridgePlugin)

namespace {

constexpr int kEventLimitMs = 5000;
constexpr int kSliceMs = 10;

// Runs the event loop as the program does, waiting for events between rounds, until the
// condition holds (true) or the limit has passed (false).
bool runEventsUntil(const std::function<bool()>& condition) {
    const QDeadlineTimer deadline(kEventLimitMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QEventLoop loop;
        QTimer::singleShot(kSliceMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

class ReadableLabelTest : public ::testing::Test {
protected:
    void SetUp() override {
        Announcements.clear();
        Label = new QLabel(&Page);
        Label->setAccessibleName("Process message");
        makeReadable(Label);
    }

    // Runs the event loop until the label's text update to the text has been announced.
    const Announcement* announced(const QLabel* label, const QString& inserted) {
        const Announcement* found = nullptr;
        runEventsUntil([&] {
            for (const Announcement& a : Announcements)
                if (a.Object == label && a.Type == QAccessible::TextUpdated &&
                    a.Inserted == inserted)
                    found = &a;
            return found != nullptr;
        });
        return found;
    }

    int count(const QObject* object, QAccessible::Event type) const {
        int n = 0;
        for (const Announcement& a : Announcements)
            n += a.Object == object && a.Type == type ? 1 : 0;
        return n;
    }

    QWidget Page;
    QLabel* Label = nullptr;
};

TEST_F(ReadableLabelTest, NameSaysWhatItIsAndTheTextIsWhatItShows) {
    const struct {
        const char* Set;
        const char* Read;
    } cases[] = {
        {"Unable to write to /data/record_0001.dat: No space left on device",
         "Unable to write to /data/record_0001.dat: No space left on device"},
        {"", ""},
        {"<b>Link down</b>: no port", "Link down: no port"},  // what shows, not the markup
    };
    for (const auto& c : cases) {
        Label->setText(c.Set);
        QAccessibleInterface* readable = QAccessible::queryAccessibleInterface(Label);
        ASSERT_NE(readable, nullptr);
        EXPECT_EQ(readable->role(), QAccessible::StaticText);
        EXPECT_EQ(readable->text(QAccessible::Name), "Process message") << c.Set;
        EXPECT_EQ(readable->text(QAccessible::Value), c.Read);
        EXPECT_EQ(readable->text(QAccessible::Description), c.Read);
        QAccessibleTextInterface* text = readable->textInterface();
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->characterCount(), QString(c.Read).size());
        EXPECT_EQ(text->text(0, text->characterCount()), c.Read);
    }
    EXPECT_EQ(QAccessible::queryAccessibleInterface(Label)->textInterface()->text(5, 9), "down");

    // Without the helper a label keeps Qt's interface: the name alone, no text.
    auto* plain = new QLabel("a caption's text", &Page);
    plain->setAccessibleName("Caption");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(plain)->textInterface(), nullptr);
}

TEST_F(ReadableLabelTest, ANewTextIsAnnouncedWhoeverSetsIt) {
    Label->setText("first notice");
    const Announcement* first = announced(Label, "first notice");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Removed, "");
    EXPECT_EQ(count(Label, QAccessible::DescriptionChanged), 1);

    Label->setText("second notice");
    const Announcement* second = announced(Label, "second notice");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->Removed, "first notice");
    EXPECT_EQ(count(Label, QAccessible::DescriptionChanged), 2);

    // A text set and set back within one round of events is no news.
    Label->setText("third notice");
    Label->setText("second notice");
    auto* other = new QLabel(&Page);
    makeReadable(other);
    other->setText("another label's text");
    ASSERT_NE(announced(other, "another label's text"), nullptr);
    EXPECT_EQ(count(Label, QAccessible::TextUpdated), 2);

    // A label gone is no longer watched.
    delete Label;
    Label = nullptr;
    other->setText("after the first label went");
    EXPECT_NE(announced(other, "after the first label went"), nullptr);
}

}  // namespace

#include "ReadableLabelTest.moc"
