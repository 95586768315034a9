#include "platform/OneShotTimer.h"

#include <QTimer>
#include <map>

namespace platform {
namespace {

struct State {
    uint32_t nextId = 1;
    std::map<uint32_t, QTimer*> armed;
    bool manual = false;
    std::vector<ScopedManualOneShots::Pending> held;
};

State& S() {
    static State s;
    return s;
}

}  // namespace

uint32_t SetOneShot(unsigned delayMs, MessageTarget* target, unsigned messageId) {
    State& s = S();
    uint32_t id = s.nextId++;
    if (id == 0) id = s.nextId++;  // wrapped: 0 means "no timer"
    if (s.manual) {
        s.held.push_back({id, delayMs, target, messageId});
        return id;
    }
    auto* timer = new QTimer;
    timer->setTimerType(Qt::PreciseTimer);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, timer, [id, target, messageId]() {
        auto it = S().armed.find(id);
        if (it == S().armed.end()) return;
        it->second->deleteLater();
        S().armed.erase(it);
        PostMessageTo(target, messageId, static_cast<intptr_t>(id), 0);
    });
    s.armed[id] = timer;
    timer->start(static_cast<int>(delayMs));
    return id;
}

void KillOneShot(uint32_t id) {
    State& s = S();
    auto it = s.armed.find(id);
    if (it != s.armed.end()) {
        it->second->stop();
        it->second->deleteLater();
        s.armed.erase(it);
    }
    for (auto h = s.held.begin(); h != s.held.end(); ++h) {
        if (h->Id == id) {
            s.held.erase(h);
            break;
        }
    }
}

int PendingOneShots() {
    const State& s = S();
    return static_cast<int>(s.armed.size() + s.held.size());
}

ScopedManualOneShots::ScopedManualOneShots() {
    S().manual = true;
    S().held.clear();
}

ScopedManualOneShots::~ScopedManualOneShots() {
    S().manual = false;
    S().held.clear();
}

std::vector<ScopedManualOneShots::Pending> ScopedManualOneShots::pending() const {
    return S().held;
}

bool ScopedManualOneShots::fireNext() {
    State& s = S();
    if (s.held.empty()) return false;
    const Pending p = s.held.front();
    s.held.erase(s.held.begin());
    PostMessageTo(p.Target, p.MessageId, static_cast<intptr_t>(p.Id), 0);
    return true;
}

}  // namespace platform
