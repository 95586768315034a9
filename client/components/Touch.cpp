/*
 * Turns double clicks into presses, drops those that land on a widget the first tap did not hit,
 * and widens scroll bars. The guard filters events for the whole application, so it sees a double
 * click before the widget does. One it lets through may come back as a press from
 * SendDoubleClickAsPress, which the guard then records as a new tap.
 */
#include "client/components/Touch.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QWidget>

namespace client {

bool SendDoubleClickAsPress(QWidget* target, QEvent* event) {
    if (event->type() != QEvent::MouseButtonDblClick) return false;
    const auto* dbl = static_cast<QMouseEvent*>(event);
    QMouseEvent press(QEvent::MouseButtonPress, dbl->position(), dbl->scenePosition(),
                      dbl->globalPosition(), dbl->button(), dbl->buttons(), dbl->modifiers(),
                      dbl->pointingDevice());
    // The guard compares timestamps to know a press it has already seen, so the copy keeps the
    // original time.
    press.setTimestamp(dbl->timestamp());
    QCoreApplication::sendEvent(target, &press);
    event->setAccepted(press.isAccepted());
    return true;
}

namespace {

class CPageChangeGuard : public QObject {
protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (!o->isWidgetType()) return false;
        auto* w = static_cast<QWidget*>(o);
        switch (e->type()) {
            case QEvent::MouseButtonPress: {
                // A press handed on to a parent is the same touch.
                const auto time = static_cast<QInputEvent*>(e)->timestamp();
                if (!(tapped_ && time == pressTime_ && w->isAncestorOf(tapped_))) tapped_ = w;
                pressTime_ = time;
                // A new press ends the dropping, so its own release gets through.
                dropping_ = false;
                return false;
            }
            case QEvent::MouseButtonDblClick:
                // If the first tap deleted its widget, tapped_ is null and the double click is
                // dropped.
                if (tapped_ && (w == tapped_ || w->isAncestorOf(tapped_))) return false;
                dropping_ = true;
                return true;
            case QEvent::MouseButtonRelease:
                if (!dropping_) return false;
                dropping_ = false;
                return true;
            default:
                return false;
        }
    }

private:
    QPointer<QWidget> tapped_;  // the widget the last tap came down on
    quint64 pressTime_ = 0;
    bool dropping_ = false;
};

}  // namespace

void GuardPageChangingTouches() {
    // Made on the first call only, so later calls add no second filter; the application object
    // must exist by then.
    static CPageChangeGuard* guard = [] {
        auto* g = new CPageChangeGuard;  // lives as long as the program
        QCoreApplication::instance()->installEventFilter(g);
        return g;
    }();
    (void)guard;
}

}  // namespace client

namespace client {

void FingerWideScrollBars(QAbstractScrollArea* view) {
    // The sheet goes on the bar itself, so the view's own sheet is not replaced.
    view->verticalScrollBar()->setStyleSheet(
        QStringLiteral("QScrollBar:vertical { width: %1px; }").arg(kFingerScrollBar));
    view->horizontalScrollBar()->setStyleSheet(
        QStringLiteral("QScrollBar:horizontal { height: %1px; }").arg(kFingerScrollBar));
}

}  // namespace client
