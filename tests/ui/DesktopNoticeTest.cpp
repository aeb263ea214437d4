// The notification at a plan's end reaches the desktop's notification service: a bus of the
// test's own with a stand-in service that records each Notify.
#include <QDBusConnection>
#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QTest>
#include <QVariantMap>

#include "UiFixture.h"
#include "ui/DesktopNotice.h"

namespace {

// What a notification server is asked to show.
class NotificationService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    QStringList Summaries;
    QStringList Bodies;

public slots:
    uint Notify(const QString&, uint, const QString&, const QString& summary, const QString& body,
                const QStringList&, const QVariantMap&, int) {
        Summaries << summary;
        Bodies << body;
        return static_cast<uint>(Summaries.size());
    }
};

class DesktopNoticeTest : public UiFixture {
protected:
    void TearDown() override {
        Bus.kill();
        Bus.waitForFinished();
        UiFixture::TearDown();
    }

    // A session bus of the test's own; its address, or empty when none could be started.
    QString startBus() {
        Bus.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
        if (!Bus.waitForStarted() || !Bus.waitForReadyRead())
            return {};
        return QString::fromLatin1(Bus.readLine()).trimmed();
    }

    QProcess Bus;
};

TEST_F(DesktopNoticeTest, ReachesTheNotificationServiceOfTheSessionBus) {
    const QString address = startBus();
    if (address.isEmpty())
        GTEST_SKIP() << "no dbus-daemon to start a bus of the test's own";
    // Each test runs in a process of its own: the program's session bus is this one.
    qputenv("DBUS_SESSION_BUS_ADDRESS", address.toLatin1());
    QDBusConnection server = QDBusConnection::connectToBus(address, "notification server");
    NotificationService service;
    ASSERT_TRUE(server.registerObject("/org/freedesktop/Notifications", &service,
                                      QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(server.registerService("org.freedesktop.Notifications"));

    notifyDesktop("Plan lot 7 passed", "/results/lot_7/report.pdf");
    ASSERT_TRUE(QTest::qWaitFor([&service] { return !service.Summaries.isEmpty(); }, 5000));
    EXPECT_EQ(service.Summaries, QStringList{"Plan lot 7 passed"});
    EXPECT_EQ(service.Bodies, QStringList{"/results/lot_7/report.pdf"});
    EXPECT_TRUE(Errors.empty());
    QDBusConnection::disconnectFromBus("notification server");
}

}  // namespace

#include "DesktopNoticeTest.moc"
