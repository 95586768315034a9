#include "platform/WindowMessage.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <atomic>
#include <mutex>
#include <unordered_map>

namespace platform {
namespace {

std::mutex g_liveMutex;
std::unordered_map<const MessageTarget*, uint64_t>& LiveTargets() {
    static std::unordered_map<const MessageTarget*, uint64_t> live;
    return live;
}
std::atomic<uint64_t> g_nextSerial{1};

// The target is alive and is the same object the message was sent to (a new
// object at the same address has another serial).
bool IsLive(const MessageTarget* target, uint64_t serial) {
    std::lock_guard lock(g_liveMutex);
    auto it = LiveTargets().find(target);
    return it != LiveTargets().end() && it->second == serial;
}

const QEvent::Type kMessageEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

class MessageEvent : public QEvent {
public:
    MessageEvent(MessageTarget* t, uint64_t s, WindowMessage m)
        : QEvent(kMessageEvent), target(t), serial(s), msg(m) {}
    MessageTarget* target;
    uint64_t serial;
    WindowMessage msg;
};

class Dispatcher : public QObject {
public:
    bool event(QEvent* e) override {
        if (e->type() != kMessageEvent) return QObject::event(e);
        auto* me = static_cast<MessageEvent*>(e);
        // Targets die on the GUI thread only, so the check holds for the call.
        if (IsLive(me->target, me->serial)) me->target->WndProc(me->msg);
        return true;
    }
};

// One dispatcher on the application's thread, made on first use from any thread.
Dispatcher* GetDispatcher() {
    static std::mutex m;
    static Dispatcher* d = nullptr;
    std::lock_guard lock(m);
    if (!d) {
        d = new Dispatcher;
        if (auto* app = QCoreApplication::instance(); app && d->thread() != app->thread())
            d->moveToThread(app->thread());
    }
    return d;
}

}  // namespace

MessageTarget::MessageTarget() : serial_(g_nextSerial.fetch_add(1)) {
    std::lock_guard lock(g_liveMutex);
    LiveTargets()[this] = serial_;
}

MessageTarget::~MessageTarget() {
    std::lock_guard lock(g_liveMutex);
    LiveTargets().erase(this);
}

void PostMessageTo(MessageTarget* target, unsigned id, intptr_t w, intptr_t l) {
    if (!target || !QCoreApplication::instance()) return;
    uint64_t serial;
    {
        std::lock_guard lock(g_liveMutex);
        auto it = LiveTargets().find(target);
        if (it == LiveTargets().end()) return;
        serial = it->second;
    }
    QCoreApplication::postEvent(GetDispatcher(),
                                new MessageEvent(target, serial, WindowMessage{id, w, l, 0}));
}

intptr_t SendMessageTo(MessageTarget* target, unsigned id, intptr_t w, intptr_t l) {
    if (!target) return 0;
    uint64_t serial;
    {
        std::lock_guard lock(g_liveMutex);
        auto it = LiveTargets().find(target);
        if (it == LiveTargets().end()) return 0;
        serial = it->second;
    }
    WindowMessage msg{id, w, l, 0};
    auto* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        target->WndProc(msg);
        return msg.result;
    }
    QMetaObject::invokeMethod(
        GetDispatcher(),
        [&] {
            if (IsLive(target, serial)) target->WndProc(msg);
        },
        Qt::BlockingQueuedConnection);
    return msg.result;
}

}  // namespace platform
