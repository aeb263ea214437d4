// org.freedesktop.Notifications.Notify, sent without waiting for its answer.
#include "ui/DesktopNotice.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFileInfo>
#include <QStringList>
#include <QVariantMap>

namespace {

// The server chooses how long the notification stays.
constexpr int kServerTimeout = -1;

// A session bus that can be reached without starting one: its address is in the environment or
// at its standard place. Otherwise the bus library would try to launch a bus.
bool sessionBusPresent() {
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo(runtime + "/bus").exists();
}

}  // namespace

void notifyDesktop(const QString& summary, const QString& body) {
    if (!sessionBusPresent())
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage notify = QDBusMessage::createMethodCall("org.freedesktop.Notifications",
                                                         "/org/freedesktop/Notifications",
                                                         "org.freedesktop.Notifications", "Notify");
    notify << QString("QuorinMet") << 0u << QString() << summary << body << QStringList()
           << QVariantMap() << kServerTimeout;
    // No reply wanted: a missing service answers with an error nobody waits for.
    notify.setAutoStartService(false);
    bus.send(notify);
}
