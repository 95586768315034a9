#include "client/components/Questionhold.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <vector>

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

struct HeldWindow {
    QPointer<QWidget> Window;
    std::vector<QPointer<QTimer>> Timers;  // running when the window was held
};

class CQuestionHold : public QObject {
public:
    static CQuestionHold& Instance() {
        static auto* hold = new CQuestionHold;  // lives as long as the program
        return *hold;
    }

    void Watch(QWidget* question) {
        if (std::find(questions_.begin(), questions_.end(), question) != questions_.end()) return;
        questions_.emplace_back(question);
        connect(question, &QObject::destroyed, this, [this] { Update(); });
        if (!installed_) {
            qApp->installEventFilter(this);
            installed_ = true;
        }
        Update();
    }

    bool Refuses(const QWidget* widget) const {
        if (!widget) return false;
        const QWidget* window = widget->window();
        bool held = false;
        for (const QPointer<QWidget>& q : questions_) {
            if (!q || !q->isVisible() || q->window() != window) continue;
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
            if (o->isWidgetType() && std::find(questions_.begin(), questions_.end(),
                                               static_cast<QWidget*>(o)) != questions_.end())
                Update();
            return false;
        }
        if (!IsInput(type) || !o->isWidgetType()) return false;
        return Refuses(static_cast<QWidget*>(o));
    }

private:
    // Holds every window with a question on screen and lets go of the others.
    void Update() {
        questions_.erase(std::remove_if(questions_.begin(), questions_.end(),
                                        [](const QPointer<QWidget>& q) { return q.isNull(); }),
                         questions_.end());
        std::vector<QWidget*> asking;
        for (const QPointer<QWidget>& q : questions_)
            if (q->isVisible()) asking.push_back(q->window());
        for (auto it = held_.begin(); it != held_.end();) {
            if (it->Window && std::find(asking.begin(), asking.end(), it->Window) != asking.end()) {
                ++it;
                continue;
            }
            Resume(*it);
            it = held_.erase(it);
        }
        for (QWidget* window : asking) {
            const bool already = std::any_of(
                held_.begin(), held_.end(), [window](const auto& h) { return h.Window == window; });
            if (!already) held_.push_back(Hold(window));
        }
    }

    static HeldWindow Hold(QWidget* window) {
        HeldWindow h;
        h.Window = window;
        for (QTimer* t : window->findChildren<QTimer*>()) {
            if (!t->isActive()) continue;
            h.Timers.emplace_back(t);
            t->stop();
        }
        return h;
    }

    // Each timer starts its wait again; one that the answer started anew is
    // left as it is.
    static void Resume(HeldWindow& h) {
        for (const QPointer<QTimer>& t : h.Timers)
            if (t && !t->isActive()) t->start();
    }

    std::vector<QPointer<QWidget>> questions_;
    std::vector<HeldWindow> held_;
    bool installed_ = false;
};

}  // namespace

void HoldWindowWhileShown(QWidget* question) {
    if (question) CQuestionHold::Instance().Watch(question);
}

}  // namespace client
