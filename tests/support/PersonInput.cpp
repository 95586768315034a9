#include "tests/support/PersonInput.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QLineEdit>
#include <QPointer>
#include <QPointingDevice>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <vector>

// Qt delivers the window system's queued events through it (QtGui exports it; its header is
// not among the public ones).
class QWindowSystemInterface {
public:
    static bool flushWindowSystemEvents(QEventLoop::ProcessEventsFlags flags);
};

namespace solvane::test {
namespace {

QString Name(const QObject* o) {
    if (!o) return QStringLiteral("nothing");
    const QString name = o->objectName();
    return QString::fromLatin1(o->metaObject()->className()) +
           (name.isEmpty() ? QString() : QStringLiteral(" '") + name + QLatin1Char('\''));
}

std::string Text(const QString& s) { return s.toStdString(); }

class Arrival;

// The last filter every widget has: put on each widget as it is made (before the program can put
// a filter of its own on it, and filters run newest first), so what it sees has passed every
// application and object filter and goes on to the widget's own handling.
class LastLook : public QObject {
public:
    explicit LastLook(QObject* parent) : QObject(parent) {}
    std::vector<Arrival*> armed;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
};

QPointer<LastLook> theLastLook;

class OnEveryNewWidget : public QObject {
public:
    explicit OnEveryNewWidget(QObject* parent) : QObject(parent) {}

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Create && o->isWidgetType() && theLastLook)
            o->installEventFilter(theLastLook);
        return false;
    }
};

void WatchEveryWidget() {
    theLastLook = new LastLook(qApp);
    qApp->installEventFilter(new OnEveryNewWidget(qApp));
}
Q_COREAPP_STARTUP_FUNCTION(WatchEveryWidget)

// A scroll area takes its viewport's input through a filter of its own, so there the input has
// arrived when it reaches the viewport's filters.
bool IsViewport(const QWidget* w) {
    const auto* area = qobject_cast<const QAbstractScrollArea*>(w->parentWidget());
    return area && area->viewport() == w;
}

// Counts the events of the kinds watched that reach any widget from `from` up to `upTo` (both
// included). A press or tap counts where it reaches the widget's own handling: an application
// filter or an object filter that eats it leaves it uncounted. A key counts where it reaches the
// widget's filters, as a field's own filter that refuses a character is the field's rule.
class Arrival : public QObject {
public:
    enum Where { kHandling, kFilters };
    Arrival(QWidget* from, QWidget* upTo, std::vector<QEvent::Type> kinds, Where where = kHandling)
        : kinds_(std::move(kinds)) {
        for (QWidget* w = from; w; w = w->parentWidget()) {
            chain_.push_back(w);
            if (where == kFilters || IsViewport(w)) {
                early_.push_back(w);
                w->installEventFilter(this);
            }
            if (w == upTo) break;
        }
        if (where == kHandling && theLastLook) theLastLook->armed.push_back(this);
    }
    ~Arrival() override {
        if (theLastLook) std::erase(theLastLook->armed, this);
        for (const QPointer<QWidget>& w : early_)
            if (w) w->removeEventFilter(this);
    }
    int Count(QEvent::Type kind) const {
        int n = 0;
        for (QEvent::Type k : seen_) n += k == kind;
        return n;
    }
    // From the last look of every widget.
    void Reached(QObject* o, QEvent* e) {
        if (std::find(early_.begin(), early_.end(), o) == early_.end()) Saw(o, e);
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        Saw(o, e);
        return false;
    }

private:
    void Saw(QObject* o, QEvent* e) {
        if (std::find(chain_.begin(), chain_.end(), o) == chain_.end()) return;
        for (QEvent::Type k : kinds_)
            if (e->type() == k) seen_.push_back(k);
    }
    std::vector<QEvent::Type> kinds_;
    std::vector<const QObject*> chain_;
    std::vector<QPointer<QWidget>> early_;
    std::vector<QEvent::Type> seen_;
};

bool LastLook::eventFilter(QObject* o, QEvent* e) {
    for (Arrival* a : armed) a->Reached(o, e);
    return false;
}

struct Aim {
    QWidget* control = nullptr;
    QWindow* window = nullptr;
    QWidget* top = nullptr;
    QWidget* hit = nullptr;  // what the window has at that point
    QPoint inWindow;
};

// By the time a person's hand gets there, a window just shown, moved or resized shows on the
// screen and has laid out its widgets (a layout places and shows what was put in it by posted
// events). Only those are let happen first: what else the program posted (a message, a reading
// of the reader) may come after the press, as it may for a person.
// The window system's events already on their way come first too: a person's press joins the
// window system's queue behind them, where the tests' press, delivered at once, would overtake a
// window's activation still queued and meet it while the button is held (the button, losing the
// focus, is let go without a click).
void Settle(QWidget* control) {
    QWindowSystemInterface::flushWindowSystemEvents(QEventLoop::AllEvents);
    QWidget* top = control->window();
    for (int round = 0; round < 2; ++round) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::sendPostedEvents(top, QEvent::MetaCall);
        for (QWidget* w : top->findChildren<QWidget*>())
            QCoreApplication::sendPostedEvents(w, QEvent::MetaCall);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    if (top->isVisible() && top->windowHandle() && !top->windowHandle()->isExposed())
        (void)QTest::qWaitForWindowExposed(top);
}

// Where a person's pointer meets the control, judged as the window judges it.
::testing::AssertionResult Reach(QWidget* control, QPoint at, Aim& aim) {
    if (!control) return ::testing::AssertionFailure() << "no control to press";
    Settle(control);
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
    Settle(control);
    QWidget* top = control->window();
    if (!top->windowHandle() || !top->windowHandle()->isVisible())
        return ::testing::AssertionFailure()
               << "the window of " << Text(Name(control)) << " is not shown";
    focus = top->focusWidget();
    if (!focus) focus = top;  // the window itself takes the keys, as Qt gives them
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
    QPointer<QWidget> alive(control);
    Arrival arrived(
        aim.hit, control,
        {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick});
    QTest::mouseDClick(aim.window, Qt::LeftButton, Qt::NoModifier, aim.inWindow);
    if (arrived.Count(QEvent::MouseButtonPress) == 0) return Missed(aim, "first press");
    if (!alive) return ::testing::AssertionSuccess();  // the first press closed it
    // The second press comes to the widget as the double click it makes.
    if (arrived.Count(QEvent::MouseButtonDblClick) == 0) return Missed(aim, "second press");
    if (arrived.Count(QEvent::MouseButtonRelease) < 2) return Missed(aim, "release");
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
    Settle(control);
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

::testing::AssertionResult Choose(QComboBox* box, int index) {
    if (!box) return ::testing::AssertionFailure() << "no box to choose in";
    if (index < 0 || index >= box->count())
        return ::testing::AssertionFailure()
               << Text(Name(box)) << " has no row " << index << " (it has " << box->count() << ")";
    // A box that takes typing opens its list at its arrow; elsewhere a press puts the caret.
    QPoint at(-1, -1);
    if (box->isEditable()) {
        QStyleOptionComboBox opt;
        opt.initFrom(box);
        opt.editable = true;
        opt.frame = box->hasFrame();
        opt.subControls = QStyle::SC_All;
        at = box->style()
                 ->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxArrow, box)
                 .center();
    }
    Aim aim;
    if (auto r = Reach(box, at, aim); !r) return r;
    QPointer<QComboBox> alive(box);
    Arrival arrived(aim.hit, box, {QEvent::MouseButtonPress});
    QTest::mousePress(aim.window, Qt::LeftButton, Qt::NoModifier, aim.inWindow);
    const QPoint pressedAt = aim.top->mapToGlobal(aim.inWindow);
    QAbstractItemView* view = alive ? box->view() : nullptr;
    QPointer<QWidget> list = view ? view->window() : nullptr;
    const bool open =
        list && list != aim.top && list->isVisible() && QApplication::activePopupWidget() == list;
    // Let go where it was pressed: while the list is open the release goes to it, as the system
    // hands a popup every move of the mouse.
    QTest::mouseRelease(aim.window, Qt::LeftButton, Qt::NoModifier, aim.inWindow);
    if (arrived.Count(QEvent::MouseButtonPress) == 0) return Missed(aim, "press");
    if (!alive) return ::testing::AssertionFailure() << "the box closed when it was pressed";
    if (!open)
        return ::testing::AssertionFailure()
               << "the list of " << Text(Name(box)) << " never opened";
    const QModelIndex row = box->model()->index(index, box->modelColumn(), box->rootModelIndex());
    view->scrollTo(row);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const QPoint inView = view->visualRect(row).center();
    const QPoint onList = view->viewport()->mapTo(list, inView);
    if (!view->viewport()->rect().contains(inView))
        return ::testing::AssertionFailure()
               << "row " << index << " of " << Text(Name(box)) << " does not show in its open list";
    // The hand moves from the box to the row; the list follows the pointer over its rows.
    QWindow* popup = list->windowHandle();
    const QPoint from = list->mapFromGlobal(pressedAt);
    constexpr int kSteps = 6;
    for (int i = 1; i <= kSteps && list && list->isVisible(); ++i)
        QTest::mouseMove(popup, from + (onList - from) * i / kSteps);
    // A press let go near where the list opened, within a double click's time, still ends the
    // press that opened it and chooses nothing; a person's second press comes later than that.
    if ((onList - from).manhattanLength() <= 9)
        QTest::qWait(QApplication::doubleClickInterval() + 50);
    if (!list || !list->isVisible())
        return ::testing::AssertionFailure() << "the list of " << Text(Name(box))
                                             << " closed before row " << index << " was pressed";
    if (auto r = Press(view->viewport(), inView); !r) {
        if (list && list->isVisible()) box->hidePopup();  // so the test goes on from a closed list
        return r;
    }
    const bool closed = !list || !list->isVisible();
    if (!closed) box->hidePopup();                     // so the test goes on from a closed list
    if (!alive) return ::testing::AssertionSuccess();  // the choice closed the box's window
    if (!closed || box->currentIndex() != index)
        return ::testing::AssertionFailure()
               << "the choice of row " << index << " ('" << Text(box->itemText(index)) << "') in "
               << Text(Name(box)) << " did not take: the box stands at row " << box->currentIndex()
               << (closed ? "" : " and its list stayed open");
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult Type(QWidget* control, const QString& text) {
    // A person clicks into a line after its text, so what is typed goes on from there.
    const bool line = qobject_cast<QLineEdit*>(control) != nullptr;
    const QPoint into = line ? QPoint(control->width() - 3, control->height() / 2) : QPoint(-1, -1);
    if (auto r = Press(control, into); !r) return r;
    return TypeKeys(control, text);
}

::testing::AssertionResult TypeKeys(QWidget* control, const QString& text) {
    QWidget* focus = nullptr;
    if (auto r = Focused(control, focus); !r) return r;
    QWindow* window = control->window()->windowHandle();
    Arrival arrived(focus, control->window(), {QEvent::KeyPress}, Arrival::kFilters);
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
    Arrival arrived(focus, top, {QEvent::KeyPress, QEvent::Shortcut}, Arrival::kFilters);
    QPointer<QWidget> alive(focus);
    QTest::keyClick(top->windowHandle(), key, modifiers);
    if (alive && arrived.Count(QEvent::KeyPress) == 0 && arrived.Count(QEvent::Shortcut) == 0)
        return ::testing::AssertionFailure()
               << "the key pressed in " << Text(Name(control)) << " never reached it";
    return ::testing::AssertionSuccess();
}

}  // namespace solvane::test
