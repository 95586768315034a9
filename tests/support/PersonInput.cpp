#include "tests/support/PersonInput.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPointingDevice>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <vector>

namespace solvane::test {
namespace {

QString Name(const QObject* o) {
    if (!o) return QStringLiteral("nothing");
    const QString name = o->objectName();
    return QString::fromLatin1(o->metaObject()->className()) +
           (name.isEmpty() ? QString() : QStringLiteral(" '") + name + QLatin1Char('\''));
}

std::string Text(const QString& s) { return s.toStdString(); }

// Counts the events of the kinds watched that reach any widget from `from` up to `upTo` (both
// included), as the last step before that widget's own handling: an application filter or an
// earlier object filter that eats the event leaves it uncounted.
class Arrival : public QObject {
public:
    Arrival(QWidget* from, QWidget* upTo, std::vector<QEvent::Type> kinds)
        : kinds_(std::move(kinds)) {
        for (QWidget* w = from; w; w = w->parentWidget()) {
            watched_.emplace_back(w);
            w->installEventFilter(this);
            if (w == upTo) break;
        }
    }
    ~Arrival() override {
        for (const QPointer<QWidget>& w : watched_)
            if (w) w->removeEventFilter(this);
    }
    int Count(QEvent::Type kind) const {
        int n = 0;
        for (QEvent::Type k : seen_) n += k == kind;
        return n;
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        for (QEvent::Type k : kinds_)
            if (e->type() == k) seen_.push_back(k);
        return false;
    }

private:
    std::vector<QEvent::Type> kinds_;
    std::vector<QPointer<QWidget>> watched_;
    std::vector<QEvent::Type> seen_;
};

struct Aim {
    QWidget* control = nullptr;
    QWindow* window = nullptr;
    QWidget* top = nullptr;
    QWidget* hit = nullptr;  // what the window has at that point
    QPoint inWindow;
};

// Where a person's pointer meets the control, judged as the window judges it.
::testing::AssertionResult Reach(QWidget* control, QPoint at, Aim& aim) {
    if (!control) return ::testing::AssertionFailure() << "no control to press";
    if (!control->isVisible())
        return ::testing::AssertionFailure() << Text(Name(control)) << " is not shown";
    aim.control = control;
    aim.top = control->window();
    aim.window = aim.top->windowHandle();
    if (!aim.window || !aim.window->isVisible())
        return ::testing::AssertionFailure()
               << "the window of " << Text(Name(control)) << " is not shown";
    const QPoint local = at == QPoint(-1, -1) ? control->rect().center() : at;
    aim.inWindow = control->mapTo(aim.top, local);
    if (!aim.top->rect().contains(aim.inWindow))
        return ::testing::AssertionFailure() << Text(Name(control)) << " at (" << local.x() << ","
                                             << local.y() << ") lies outside its window";
    aim.hit = aim.top->childAt(aim.inWindow);
    if (!aim.hit) aim.hit = aim.top;
    if (aim.hit != control && !control->isAncestorOf(aim.hit))
        return ::testing::AssertionFailure()
               << "at (" << local.x() << "," << local.y() << ") of " << Text(Name(control))
               << " the window has " << Text(Name(aim.hit)) << " in front of it";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult Missed(const Aim& aim, const char* what) {
    QString why = QStringLiteral("an event filter");
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != aim.top)
        why = QStringLiteral("the modal window ") + Name(modal);
    return ::testing::AssertionFailure() << "the " << what << " at " << Text(Name(aim.control))
                                         << " never reached it (" << Text(why) << " took it)";
}

QPointingDevice* TouchScreen() {
    static QPointingDevice* device = QTest::createTouchDevice();
    return device;
}

::testing::AssertionResult Focused(QWidget* control, QWidget*& focus) {
    if (!control) return ::testing::AssertionFailure() << "no control to type into";
    QWidget* top = control->window();
    if (!top->windowHandle() || !top->windowHandle()->isVisible())
        return ::testing::AssertionFailure()
               << "the window of " << Text(Name(control)) << " is not shown";
    focus = top->focusWidget();
    if (focus != control && !control->isAncestorOf(focus))
        return ::testing::AssertionFailure()
               << "the keys go to " << Text(Name(focus)) << ", not to " << Text(Name(control));
    return ::testing::AssertionSuccess();
}

}  // namespace

::testing::AssertionResult Press(QWidget* control, QPoint at, Qt::MouseButton button,
                                 Qt::KeyboardModifiers modifiers) {
    Aim aim;
    if (auto r = Reach(control, at, aim); !r) return r;
    QPointer<QWidget> alive(control);
    Arrival arrived(aim.hit, control, {QEvent::MouseButtonPress, QEvent::MouseButtonRelease});
    QTest::mousePress(aim.window, button, modifiers, aim.inWindow);
    if (arrived.Count(QEvent::MouseButtonPress) == 0) {
        QTest::mouseRelease(aim.window, button, modifiers, aim.inWindow);
        return Missed(aim, "press");
    }
    if (!alive) return ::testing::AssertionSuccess();  // the press itself closed it
    QTest::mouseRelease(aim.window, button, modifiers, aim.inWindow);
    if (alive && arrived.Count(QEvent::MouseButtonRelease) == 0) return Missed(aim, "release");
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult DoublePress(QWidget* control, QPoint at) {
    Aim aim;
    if (auto r = Reach(control, at, aim); !r) return r;
    Arrival arrived(aim.hit, control, {QEvent::MouseButtonDblClick});
    QTest::mouseDClick(aim.window, Qt::LeftButton, Qt::NoModifier, aim.inWindow);
    if (arrived.Count(QEvent::MouseButtonDblClick) == 0) return Missed(aim, "double click");
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult PressDown(QWidget* control, QPoint at) {
    Aim aim;
    if (auto r = Reach(control, at, aim); !r) return r;
    Arrival arrived(aim.hit, control, {QEvent::MouseButtonPress});
    QTest::mousePress(aim.window, Qt::LeftButton, Qt::NoModifier, aim.inWindow);
    if (arrived.Count(QEvent::MouseButtonPress) == 0) {
        QTest::mouseRelease(aim.window, Qt::LeftButton, Qt::NoModifier, aim.inWindow);
        return Missed(aim, "press");
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult Release(QWidget* control, QPoint at) {
    if (!control || !control->window()->windowHandle())
        return ::testing::AssertionFailure() << "no shown control to let go over";
    QWidget* top = control->window();
    const QPoint local = at == QPoint(-1, -1) ? control->rect().center() : at;
    QTest::mouseRelease(top->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                        control->mapTo(top, local));
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult Tap(QWidget* control, QPoint at) {
    Aim aim;
    if (auto r = Reach(control, at, aim); !r) return r;
    // A control that does not take touches gets the press the system makes of it.
    // A tap soon after another press at the same place is a double click, as it is for a person.
    Arrival arrived(aim.hit, control,
                    {QEvent::TouchBegin, QEvent::MouseButtonPress, QEvent::MouseButtonDblClick});
    QTest::touchEvent(aim.window, TouchScreen()).press(0, aim.inWindow, aim.window);
    const bool reached = arrived.Count(QEvent::TouchBegin) +
                         arrived.Count(QEvent::MouseButtonPress) +
                         arrived.Count(QEvent::MouseButtonDblClick);
    QTest::touchEvent(aim.window, TouchScreen()).release(0, aim.inWindow, aim.window);
    if (!reached) return Missed(aim, "tap");
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult Drag(QWidget* control, QPoint from, QPoint to) {
    Aim aim;
    if (auto r = Reach(control, from, aim); !r) return r;
    Arrival arrived(aim.hit, control, {QEvent::MouseButtonPress, QEvent::MouseButtonRelease});
    QTest::mousePress(aim.window, Qt::LeftButton, Qt::NoModifier, aim.inWindow);
    if (arrived.Count(QEvent::MouseButtonPress) == 0) {
        QTest::mouseRelease(aim.window, Qt::LeftButton, Qt::NoModifier, aim.inWindow);
        return Missed(aim, "press of the drag");
    }
    const QPoint end = control->mapTo(aim.top, to);
    constexpr int kSteps = 8;
    for (int i = 1; i <= kSteps; ++i)
        QTest::mouseMove(aim.window, aim.inWindow + (end - aim.inWindow) * i / kSteps);
    QTest::mouseRelease(aim.window, Qt::LeftButton, Qt::NoModifier, end);
    if (arrived.Count(QEvent::MouseButtonRelease) == 0) return Missed(aim, "end of the drag");
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult Type(QWidget* control, const QString& text) {
    // A person clicks into a line after its text, so what is typed goes on from there.
    const bool line = qobject_cast<QLineEdit*>(control) != nullptr;
    const QPoint into = line ? QPoint(control->width() - 3, control->height() / 2) : QPoint(-1, -1);
    if (auto r = Press(control, into); !r) return r;
    QWidget* focus = nullptr;
    if (auto r = Focused(control, focus); !r) return r;
    QWindow* window = control->window()->windowHandle();
    Arrival arrived(focus, control->window(), {QEvent::KeyPress});
    int sent = 0;
    for (char32_t c : text.toUcs4()) {
        const QString one = QString::fromUcs4(&c, 1);
        Qt::Key key = Qt::Key_unknown;
        if (c < 0x80 && QChar(c).isLetterOrNumber())
            key = static_cast<Qt::Key>(QChar(c).toUpper().unicode());
        else if (c == U' ')
            key = Qt::Key_Space;
        QTest::sendKeyEvent(QTest::Click, window, key, one, Qt::NoModifier);
        ++sent;
    }
    if (arrived.Count(QEvent::KeyPress) < sent)
        return ::testing::AssertionFailure()
               << "of the " << sent << " keys typed into " << Text(Name(control)) << " only "
               << arrived.Count(QEvent::KeyPress) << " reached it";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult Key(QWidget* control, Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QWidget* focus = nullptr;
    if (auto r = Focused(control, focus); !r) return r;
    QWidget* top = control->window();
    Arrival arrived(focus, top, {QEvent::KeyPress, QEvent::Shortcut});
    QPointer<QWidget> alive(focus);
    QTest::keyClick(top->windowHandle(), key, modifiers);
    if (alive && arrived.Count(QEvent::KeyPress) == 0 && arrived.Count(QEvent::Shortcut) == 0)
        return ::testing::AssertionFailure()
               << "the key pressed in " << Text(Name(control)) << " never reached it";
    return ::testing::AssertionSuccess();
}

}  // namespace solvane::test
