#include "client/Screensaverblock.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QtGlobal>

namespace client {

namespace {
const char* const Service = "org.freedesktop.ScreenSaver";
const char* const Path = "/org/freedesktop/ScreenSaver";
const char* const Interface = "org.freedesktop.ScreenSaver";
}  // namespace

CScreenSaverBlock::CScreenSaverBlock(QObject* parent) : QObject(parent) {}

CScreenSaverBlock::~CScreenSaverBlock() { Stop(); }

void CScreenSaverBlock::Start() {
    if (requested_) return;
    // Without a session bus address there is nobody to ask; don't let the
    // bus library try to launch one.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    requested_ = true;
    QDBusMessage call =
        QDBusMessage::createMethodCall(QString::fromLatin1(Service), QString::fromLatin1(Path),
                                       QString::fromLatin1(Interface), QStringLiteral("Inhibit"));
    call << QStringLiteral("ZENTClient") << QStringLiteral("training in progress");
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        QDBusPendingReply<uint32_t> reply = *w;
        if (!reply.isError() && requested_) cookie_ = reply.value();
        w->deleteLater();
    });
}

void CScreenSaverBlock::Stop() {
    requested_ = false;
    if (cookie_ == 0) return;
    QDBusMessage call =
        QDBusMessage::createMethodCall(QString::fromLatin1(Service), QString::fromLatin1(Path),
                                       QString::fromLatin1(Interface), QStringLiteral("UnInhibit"));
    call << cookie_;
    QDBusConnection::sessionBus().send(call);
    cookie_ = 0;
}

}  // namespace client
