// The accessible interface of a readable label, and the watch that announces its changes of text.
#include "ui/ReadableLabel.h"

#include <QAbstractEventDispatcher>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <vector>

namespace {

constexpr const char* kReadableProperty = "quorinmetReadable";

// The text as the label shows it: rich text without its markup.
QString shownText(const QLabel& label) {
    const QString text = label.text();
    const bool rich = label.textFormat() == Qt::RichText ||
                      (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
    return rich ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
}

// Static text whose name says what it is and whose text is what it shows. Qt's own interface of
// a label gives the accessible name instead of the text, and the text nowhere else.
class ReadableLabelInterface : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit ReadableLabelInterface(QLabel* label)
        : QAccessibleWidget(label, QAccessible::StaticText) {}

    QString text(QAccessible::Text kind) const override {
        switch (kind) {
            case QAccessible::Name:
                return widget()->accessibleName().isEmpty() ? shown() : widget()->accessibleName();
            case QAccessible::Description:
                return widget()->accessibleDescription().isEmpty()
                           ? shown()
                           : widget()->accessibleDescription();
            case QAccessible::Value:
                return shown();
            default:
                return QAccessibleWidget::text(kind);
        }
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // The text interface: the whole text, read-only, without a selection or a cursor of its own;
    // the label draws the text itself, so where a character lies is not known here.
    QString text(int startOffset, int endOffset) const override {
        return shown().mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return static_cast<int>(shown().size()); }
    QString attributes(int, int* startOffset, int* endOffset) const override {
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }
    void selection(int, int* startOffset, int* endOffset) const override {
        *startOffset = 0;
        *endOffset = 0;
    }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}

private:
    QString shown() const { return shownText(*static_cast<QLabel*>(widget())); }
};

QAccessibleInterface* readableLabelFactory(const QString&, QObject* object) {
    auto* label = qobject_cast<QLabel*>(object);
    if (label != nullptr && label->property(kReadableProperty).toBool())
        return new ReadableLabelInterface(label);
    return nullptr;
}

// QLabel::setText raises no accessibility event for a label with an accessible name, and it is
// not virtual; so the texts are compared each time the event loop is about to wait, after the
// events that may have set them. The platform's bridge drops the events when nobody listens.
class TextAnnouncer : public QObject {
public:
    explicit TextAnnouncer(QObject* parent) : QObject(parent) {
        connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
                &TextAnnouncer::announceChanges);
    }

    void watch(QLabel* label) { Watched.push_back({label, label->text(), shownText(*label)}); }

private:
    struct Watch {
        QPointer<QLabel> Label;
        QString Text;   // as set, compared each time
        QString Shown;  // as read, the old text of the next announcement
    };

    void announceChanges() {
        std::erase_if(Watched, [](const Watch& watch) { return watch.Label.isNull(); });
        for (Watch& watch : Watched) {
            if (watch.Label->text() == watch.Text)
                continue;
            watch.Text = watch.Label->text();
            const QString shown = shownText(*watch.Label);
            QAccessibleTextUpdateEvent updated(watch.Label, 0, watch.Shown, shown);
            QAccessible::updateAccessibility(&updated);
            QAccessibleEvent described(watch.Label, QAccessible::DescriptionChanged);
            QAccessible::updateAccessibility(&described);
            watch.Shown = shown;
        }
    }

    std::vector<Watch> Watched;
};

TextAnnouncer& announcer() {
    static QPointer<TextAnnouncer> instance;
    if (instance.isNull())
        instance = new TextAnnouncer(QCoreApplication::instance());
    return *instance;
}

}  // namespace

void makeReadable(QLabel* label) {
    [[maybe_unused]] static const bool installed =
        (QAccessible::installFactory(readableLabelFactory), true);
    label->setProperty(kReadableProperty, true);
    // Naming the label while accessibility is on has already made and kept Qt's interface; the
    // factory is asked again once that one is gone.
    QAccessibleInterface* made = QAccessible::queryAccessibleInterface(label);
    if (made != nullptr && dynamic_cast<ReadableLabelInterface*>(made) == nullptr)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    announcer().watch(label);
}
