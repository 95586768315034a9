#include "client/components/Questionhold.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <vector>

#include "client/content/Timecount.h"
#include "platform/OneShotTimer.h"

namespace client {

namespace {

bool IsInput(QEvent::Type type) {
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
        case QEvent::TabletMove:
        case QEvent::ContextMenu:
        case QEvent::Gesture:
            return true;
        default:
            return false;
    }
}

// The window a question holds: its own, or for a box (a window of its own)
// the window it belongs to.
QWidget* HeldBy(const QWidget* question) {
    if (!question->isWindow()) return question->window();
    return question->parentWidget() ? question->parentWidget()->window() : nullptr;
}

// The window an object lives in, through its parents; null for none.
const QWidget* WindowOf(const QObject* o) {
    for (; o; o = o->parent())
        if (o->isWidgetType()) return static_cast<const QWidget*>(o)->window();
    return nullptr;
}

// A timer that was counting when its window was held, and what it had left.
struct HeldTimer {
    QPointer<QTimer> Timer;
    int Left;
    int Interval;
};

struct HeldWindow {
    QPointer<QWidget> Window;
    const void* Key;  // the window as the one-shot timers' holder knows it
    std::vector<HeldTimer> Timers;
};

class CQuestionHold : public QObject {
public:
    static CQuestionHold& Instance() {
        static auto* hold = new CQuestionHold;  // lives as long as the program
        return *hold;
    }

    void Watch(QWidget* question) {
        if (Knows(question)) return;
        questions_.emplace_back(question);
        connect(question, &QObject::destroyed, this, [this] { Update(); });
        Update();
    }

    bool Knows(const QWidget* question) const {
        return std::any_of(questions_.begin(), questions_.end(),
                           [question](const QPointer<QWidget>& q) { return q == question; });
    }

    bool Holds(const QWidget* window) const {
        return std::any_of(held_.begin(), held_.end(),
                           [window](const HeldWindow& h) { return h.Window == window; });
    }

    bool Refuses(const QWidget* widget) const {
        if (!widget) return false;
        const QWidget* window = widget->window();
        bool held = false;
        for (const QPointer<QWidget>& q : questions_) {
            if (!q || !q->isVisible() || HeldBy(q) != window) continue;
            if (q == widget || q->isAncestorOf(widget)) return false;
            held = true;
        }
        return held;
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        const QEvent::Type type = e->type();
        // Every widget's showing and hiding passes here, a question's with its
        // parent's too.
        if (type == QEvent::Show || type == QEvent::Hide) {
            if (!o->isWidgetType()) return false;
            auto* w = static_cast<QWidget*>(o);
            if (Knows(w))
                Update();
            else if (type == QEvent::Show && w->isWindow() && w->isModal() && w->parentWidget())
                Watch(w);  // a box asks too
            return false;
        }
        // A timer the held window started meanwhile (a turn of the screen
        // lays a page out again) waits too, its whole wait still to come.
        if (type == QEvent::Timer && !held_.empty()) {
            if (auto* t = qobject_cast<QTimer*>(o)) {
                for (HeldWindow& h : held_) {
                    if (!h.Window || WindowOf(t) != h.Window) continue;
                    h.Timers.push_back({t, t->interval(), t->interval()});
                    t->stop();
                    return true;
                }
            }
            return false;
        }
        if (!IsInput(type) || !o->isWidgetType()) return false;
        return Refuses(static_cast<QWidget*>(o));
    }

private:
    CQuestionHold() { qApp->installEventFilter(this); }

    // Holds every window with a question on screen and lets go of the others.
    void Update() {
        questions_.erase(std::remove_if(questions_.begin(), questions_.end(),
                                        [](const QPointer<QWidget>& q) { return q.isNull(); }),
                         questions_.end());
        std::vector<QWidget*> asking;
        for (const QPointer<QWidget>& q : questions_)
            if (q->isVisible())
                if (QWidget* w = HeldBy(q)) asking.push_back(w);
        for (auto it = held_.begin(); it != held_.end();) {
            if (it->Window && std::find(asking.begin(), asking.end(), it->Window) != asking.end()) {
                ++it;
                continue;
            }
            HeldWindow h = std::move(*it);
            it = held_.erase(it);
            Resume(h);
        }
        for (QWidget* window : asking)
            if (!Holds(window)) held_.push_back(Hold(window));
    }

    HeldWindow Hold(QWidget* window) {
        HeldWindow h;
        h.Window = window;
        h.Key = window;
        for (QTimer* t : window->findChildren<QTimer*>()) {
            if (!t->isActive()) continue;
            h.Timers.push_back({t, std::max(0, t->remainingTime()), t->interval()});
            t->stop();
        }
        // A one-shot timer whose target names no place waits with every window.
        const QPointer<QWidget> held = window;
        platform::HoldOneShots(h.Key, [held](const QObject* target) {
            return !target || (held && WindowOf(target) == held);
        });
        if (held_.empty()) {
            HoldStopwatches();
            // The caret of an answer field blinks on a clock of Qt's own, no
            // timer of the window: it stands still too.
            flashTime_ = QApplication::cursorFlashTime();
            QApplication::setCursorFlashTime(0);
        }
        return h;
    }

    // Each timer goes on with the time it had left, then keeps its own
    // interval; one that the answer started anew is left as it is.
    void Resume(HeldWindow& h) {
        for (const HeldTimer& held : h.Timers) {
            QTimer* t = held.Timer;
            if (!t || t->isActive()) continue;
            t->start(held.Left);
            if (held.Left == held.Interval) continue;
            const int left = held.Left;
            const int interval = held.Interval;
            connect(
                t, &QTimer::timeout, t,
                [t, left, interval] {
                    if (t->interval() == left) t->setInterval(interval);
                },
                Qt::SingleShotConnection);
        }
        platform::ReleaseOneShots(h.Key);
        if (held_.empty()) {
            ReleaseStopwatches();
            QApplication::setCursorFlashTime(flashTime_);
        }
    }

    std::vector<QPointer<QWidget>> questions_;
    std::vector<HeldWindow> held_;
    int flashTime_ = 0;
};

}  // namespace

void HoldWindowWhileShown(QWidget* question) {
    if (question) CQuestionHold::Instance().Watch(question);
}

void HoldWindowsUnderBoxes() { CQuestionHold::Instance(); }

bool IsHoldingQuestion(const QWidget* question) {
    return question && CQuestionHold::Instance().Knows(question);
}

bool IsWindowHeld(const QWidget* window) { return CQuestionHold::Instance().Holds(window); }

}  // namespace client
