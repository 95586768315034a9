#include "platform/OneShotTimer.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <map>

namespace platform {
namespace {

struct Timer {
    unsigned DelayMs = 0;  // what is left while it does not count down
    MessageTarget* Target = nullptr;
    unsigned MessageId = 0;
    // The target as a QObject, when it is one: where the timer belongs, and
    // whether its target still lives.
    QPointer<QObject> Place;
    bool PlaceKnown = false;
    QTimer* Counting = nullptr;  // null: held, or waiting for a test
    bool Held = false;
};

struct State {
    uint32_t nextId = 1;
    std::map<uint32_t, Timer> timers;  // oldest first
    std::vector<std::pair<const void*, OneShotHold>> holds;
    bool manual = false;
};

State& S() {
    static State s;
    return s;
}

bool TakenByAHold(const Timer& t) {
    for (const auto& [holder, holds] : S().holds)
        if (holds(t.PlaceKnown ? t.Place.data() : nullptr)) return true;
    return false;
}

void Fire(uint32_t id);

void Count(uint32_t id, Timer& t) {
    t.Held = false;
    if (S().manual) return;
    auto* timer = new QTimer;
    timer->setTimerType(Qt::PreciseTimer);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, timer, [id] { Fire(id); });
    t.Counting = timer;
    timer->start(static_cast<int>(t.DelayMs));
}

void StopCounting(Timer& t) {
    if (!t.Counting) return;
    t.Counting->stop();
    t.Counting->deleteLater();
    t.Counting = nullptr;
}

void Hold(Timer& t) {
    if (t.Counting) {
        const int left = t.Counting->remainingTime();
        t.DelayMs = static_cast<unsigned>(left < 0 ? 0 : left);
        StopCounting(t);
    }
    t.Held = true;
}

// Time is up: the step runs now, on the GUI thread, unless a hold took the
// timer meanwhile; then it is due as soon as the hold lets go.
void Fire(uint32_t id) {
    auto it = S().timers.find(id);
    if (it == S().timers.end()) return;
    Timer& t = it->second;
    StopCounting(t);
    if (t.PlaceKnown && t.Place.isNull()) {  // its target is gone
        S().timers.erase(it);
        return;
    }
    if (TakenByAHold(t)) {
        t.DelayMs = 0;
        t.Held = true;
        return;
    }
    MessageTarget* target = t.Target;
    const unsigned message = t.MessageId;
    S().timers.erase(it);
    SendMessageTo(target, message, static_cast<intptr_t>(id), 0);
}

// Holds what a hold takes now and lets go of what none takes any more.
void Judge() {
    for (auto& [id, t] : S().timers) {
        const bool taken = TakenByAHold(t);
        if (taken && !t.Held)
            Hold(t);
        else if (!taken && t.Held)
            Count(id, t);
    }
}

}  // namespace

uint32_t SetOneShot(unsigned delayMs, MessageTarget* target, unsigned messageId) {
    State& s = S();
    uint32_t id = s.nextId++;
    if (id == 0) id = s.nextId++;  // wrapped: 0 means "no timer"
    Timer t;
    t.DelayMs = delayMs;
    t.Target = target;
    t.MessageId = messageId;
    if (auto* object = dynamic_cast<QObject*>(target)) {
        t.Place = object;
        t.PlaceKnown = true;
    }
    Timer& armed = s.timers.emplace(id, std::move(t)).first->second;
    if (TakenByAHold(armed))
        armed.Held = true;
    else
        Count(id, armed);
    return id;
}

void KillOneShot(uint32_t id) {
    auto it = S().timers.find(id);
    if (it == S().timers.end()) return;
    StopCounting(it->second);
    S().timers.erase(it);
}

int PendingOneShots() { return static_cast<int>(S().timers.size()); }

void HoldOneShots(const void* holder, OneShotHold holds) {
    auto& list = S().holds;
    bool replaced = false;
    for (auto& h : list)
        if (h.first == holder) {
            h.second = std::move(holds);
            replaced = true;
        }
    if (!replaced) list.emplace_back(holder, std::move(holds));
    Judge();
}

void ReleaseOneShots(const void* holder) {
    auto& list = S().holds;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [holder](const auto& h) { return h.first == holder; }),
               list.end());
    Judge();
}

bool IsOneShotHeld(uint32_t id) {
    auto it = S().timers.find(id);
    return it != S().timers.end() && it->second.Held;
}

ScopedManualOneShots::ScopedManualOneShots() { S().manual = true; }

// The timers it kept for the test go with it.
ScopedManualOneShots::~ScopedManualOneShots() {
    for (auto it = S().timers.begin(); it != S().timers.end();)
        it = it->second.Counting ? std::next(it) : S().timers.erase(it);
    S().manual = false;
}

std::vector<ScopedManualOneShots::Pending> ScopedManualOneShots::pending() const {
    std::vector<Pending> out;
    for (const auto& [id, t] : S().timers)
        out.push_back({id, t.DelayMs, t.Target, t.MessageId, t.Held});
    return out;
}

bool ScopedManualOneShots::fireNext() {
    State& s = S();
    for (auto it = s.timers.begin(); it != s.timers.end(); ++it) {
        if (it->second.Held) continue;
        const uint32_t id = it->first;
        MessageTarget* target = it->second.Target;
        const unsigned message = it->second.MessageId;
        s.timers.erase(it);
        PostMessageTo(target, message, static_cast<intptr_t>(id), 0);
        return true;
    }
    return false;
}

}  // namespace platform
