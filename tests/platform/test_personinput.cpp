// The tests' input helper must fail wherever a person's input would not reach the control: an
// application-wide filter that eats it, a widget standing over it, a modal window in front, a
// hidden window. It passes for a plain button, and its keys land in the field that has the focus.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

#include "tests/support/PersonInput.h"

using solvane::test::Choose;
using solvane::test::DoublePress;
using solvane::test::Drag;
using solvane::test::Key;
using solvane::test::Press;
using solvane::test::Tap;
using solvane::test::Type;

namespace {

// Eats presses (a double click is one), touches and keys, as a filter of the application may: of
// every object, or only of the windows (what the system hands the program first), which an event
// sent straight to a widget never meets.
class EatPresses : public QObject {
public:
    explicit EatPresses(bool onlyWindows,
                        std::vector<QEvent::Type> kinds = {QEvent::MouseButtonPress,
                                                           QEvent::MouseButtonDblClick,
                                                           QEvent::TouchBegin, QEvent::KeyPress})
        : onlyWindows_(onlyWindows), kinds_(std::move(kinds)) {}

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (onlyWindows_ && !o->isWindowType()) return false;
        return std::find(kinds_.begin(), kinds_.end(), e->type()) != kinds_.end();
    }

private:
    bool onlyWindows_;
    std::vector<QEvent::Type> kinds_;
};

// A filter of the program on one of its widgets, put there before the test starts pressing.
std::shared_ptr<void> FilterOn(std::initializer_list<QWidget*> widgets,
                               std::vector<QEvent::Type> kinds = {
                                   QEvent::MouseButtonPress, QEvent::MouseButtonDblClick,
                                   QEvent::TouchBegin, QEvent::KeyPress}) {
    auto filter = std::make_shared<EatPresses>(false, std::move(kinds));
    std::vector<QPointer<QWidget>> on(widgets.begin(), widgets.end());
    for (QWidget* w : on) w->installEventFilter(filter.get());
    return std::shared_ptr<void>(filter.get(), [filter, on](void*) {
        for (const QPointer<QWidget>& w : on)
            if (w) w->removeEventFilter(filter.get());
    });
}

std::shared_ptr<void> Filter(bool onlyWindows) {
    auto filter = std::make_shared<EatPresses>(onlyWindows);
    qApp->installEventFilter(filter.get());
    return std::shared_ptr<void>(filter.get(),
                                 [filter](void*) { qApp->removeEventFilter(filter.get()); });
}

struct Window {
    Window() {
        top.setObjectName(QStringLiteral("Top"));
        top.resize(300, 200);
        button = new QPushButton(QStringLiteral("中止"), &top);
        button->setObjectName(QStringLiteral("ButtonStop"));
        button->setGeometry(20, 20, 100, 40);
        edit = new QLineEdit(&top);
        edit->setObjectName(QStringLiteral("EditName"));
        edit->setGeometry(20, 100, 200, 30);
        top.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&top));
    }
    QWidget top;
    QPushButton* button;
    QLineEdit* edit;
};

TEST(PersonInput, ReachesAPlainControlAndFailsWhereSomethingTakesTheInput) {
    const struct Case {
        const char* what;
        std::function<std::shared_ptr<void>(Window&)> inTheWay;  // undone when released
        bool reaches;
    } cases[] = {
        {"nothing in the way", [](Window&) { return std::shared_ptr<void>(); }, true},
        {"a filter of the application", [](Window&) { return Filter(false); }, false},
        {"a filter of the application on its windows", [](Window&) { return Filter(true); }, false},
        {"a filter of the program on the controls",
         [](Window& w) {
             return FilterOn({w.button, w.edit});
         },
         false},
        {"an overlay over the window",
         [](Window& w) {
             auto* overlay = new QWidget(&w.top);
             overlay->setObjectName(QStringLiteral("Overlay"));
             overlay->setGeometry(w.top.rect());
             overlay->show();
             return std::shared_ptr<void>(overlay,
                                          [](void* o) { delete static_cast<QWidget*>(o); });
         },
         false},
        {"a modal window in front",
         [](Window& w) {
             auto* box = new QDialog(&w.top);
             box->setObjectName(QStringLiteral("Box"));
             box->setModal(true);
             box->show();
             return std::shared_ptr<void>(box, [](void* b) { delete static_cast<QDialog*>(b); });
         },
         false},
        {"the window hidden",
         [](Window& w) {
             w.top.hide();
             return std::shared_ptr<void>();
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Window w;
        QSignalSpy clicked(w.button, &QPushButton::clicked);
        const auto held = c.inTheWay(w);
        EXPECT_EQ(bool(Press(w.button)), c.reaches);
        EXPECT_EQ(bool(Tap(w.button)), c.reaches);
        EXPECT_EQ(bool(Type(w.edit, QStringLiteral("山田 a1"))), c.reaches);
        // The button is pressed only when the input reached it.
        EXPECT_EQ(clicked.count(), c.reaches ? 2 : 0);
        EXPECT_EQ(w.edit->text(), c.reaches ? QStringLiteral("山田 a1") : QString());
    }
}

// The failure names what stood in the way, so a test's output shows the program's fault.
TEST(PersonInput, NamesWhatTookThePress) {
    Window w;
    auto* overlay = new QWidget(&w.top);
    overlay->setObjectName(QStringLiteral("Overlay"));
    overlay->setGeometry(w.top.rect());
    overlay->show();
    const auto r = Press(w.button);
    ASSERT_FALSE(r);
    EXPECT_NE(std::string(r.message()).find("Overlay"), std::string::npos) << r.message();
}

// A widget made transparent for the mouse is no obstacle: the window passes the press through.
TEST(PersonInput, AWidgetTransparentForTheMouseLetsThePressThrough) {
    Window w;
    auto* glass = new QWidget(&w.top);
    glass->setAttribute(Qt::WA_TransparentForMouseEvents);
    glass->setGeometry(w.top.rect());
    glass->show();
    QSignalSpy clicked(w.button, &QPushButton::clicked);
    EXPECT_TRUE(Press(w.button));
    EXPECT_EQ(clicked.count(), 1);
}

// Keys go where the focus is: a key meant for a field without the focus fails.
TEST(PersonInput, AKeyForAFieldWithoutTheFocusFails) {
    Window w;
    ASSERT_TRUE(Press(w.edit));
    EXPECT_TRUE(Key(w.edit, Qt::Key_A));
    EXPECT_EQ(w.edit->text(), QStringLiteral("a"));
    EXPECT_FALSE(Key(w.button, Qt::Key_Space));
}

// A drag presses where it starts and lets go where it ends, with the moves between.
TEST(PersonInput, ADragMovesFromItsStartToItsEnd) {
    Window w;
    w.edit->setText(QStringLiteral("abcdef"));
    ASSERT_TRUE(Drag(w.edit, QPoint(3, 15), QPoint(190, 15)));
    EXPECT_EQ(w.edit->selectedText(), QStringLiteral("abcdef"));
}

// The press goes where the window stands once what was pending has happened: a window just
// resized, a control just put in a shown window's layout.
TEST(PersonInput, AimsWhereTheWindowHasSettled) {
    const struct Case {
        const char* what;
        std::function<QPushButton*(Window&)> change;  // the control to press, just made or moved
    } cases[] = {
        {"the window just made larger",
         [](Window& w) {
             w.top.resize(600, 400);
             w.button->move(450, 330);
             return w.button;
         }},
        {"a control just put in the window's layout",
         [](Window& w) {
             auto* layout = new QVBoxLayout(&w.top);
             auto* added = new QPushButton(QStringLiteral("追加"));
             added->setObjectName(QStringLiteral("ButtonAdded"));
             layout->addWidget(added);
             return added;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Window w;
        QPushButton* target = c.change(w);
        QSignalSpy clicked(target, &QPushButton::clicked);
        EXPECT_TRUE(Press(target));
        EXPECT_EQ(clicked.count(), 1);
    }
}

// Both presses of a double click must arrive: a filter that takes the first press, or the
// second, leaves no double click a person made.
TEST(PersonInput, ADoublePressFailsWhenAPressOfItIsTaken) {
    const struct Case {
        const char* what;
        std::function<std::shared_ptr<void>(Window&)> inTheWay;
        bool reaches;
    } cases[] = {
        {"nothing in the way", [](Window&) { return std::shared_ptr<void>(); }, true},
        {"a filter of the program that takes the first press",
         [](Window& w) { return FilterOn({w.edit}, {QEvent::MouseButtonPress}); }, false},
        {"a filter of the program that takes the second press",
         [](Window& w) { return FilterOn({w.edit}, {QEvent::MouseButtonDblClick}); }, false},
        {"a filter of the application", [](Window&) { return Filter(false); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Window w;
        w.edit->setText(QStringLiteral("abc def"));
        const auto held = c.inTheWay(w);
        EXPECT_EQ(bool(DoublePress(w.edit, QPoint(8, 15))), c.reaches);
    }
    // Through, the double click selects the word it lands on.
    Window w;
    w.edit->setText(QStringLiteral("abc def"));
    ASSERT_TRUE(DoublePress(w.edit, QPoint(8, 15)));
    EXPECT_EQ(w.edit->selectedText(), QStringLiteral("abc"));
}

// A box of a program that never opens its list.
class ShutBox : public QComboBox {
public:
    using QComboBox::QComboBox;
    void showPopup() override {}
};

// Eats every press that reaches an open list (a popup window), as a filter of the program may.
class EatPopupPresses : public QObject {
protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        auto* w = qobject_cast<QWidget*>(o);
        return w && w->window()->windowType() == Qt::Popup &&
               (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonRelease);
    }
};

// A choice in a box is made in its open list: the list must open at the press on the box and the
// row pressed there must become the box's choice; a box whose list never opens, a list whose
// presses are eaten, a row that cannot be chosen all fail.
TEST(PersonInput, ChoosesInABoxThroughItsOpenList) {
    const struct Case {
        const char* what;
        int rows;
        int choose;
        std::function<std::shared_ptr<void>(QComboBox*)> change;
        bool takes;
        bool editable = false;
        bool shut = false;
        bool passedOver = false;
    } cases[] = {
        {"a box of a few rows", 5, 3, [](QComboBox*) { return std::shared_ptr<void>(); }, true},
        {"the row the box stands at", 5, 0, [](QComboBox*) { return std::shared_ptr<void>(); },
         true},
        {"a long list, the row scrolled to", 80, 70,
         [](QComboBox*) { return std::shared_ptr<void>(); }, true},
        {"a box that takes typing", 5, 2, [](QComboBox*) { return std::shared_ptr<void>(); }, true,
         true},
        {"a box whose list never opens", 5, 3, [](QComboBox*) { return std::shared_ptr<void>(); },
         false, false, true},
        {"a filter that eats the presses on the open list", 5, 3,
         [](QComboBox*) {
             auto filter = std::make_shared<EatPopupPresses>();
             qApp->installEventFilter(filter.get());
             return std::shared_ptr<void>(
                 filter.get(), [filter](void*) { qApp->removeEventFilter(filter.get()); });
         },
         false},
        {"a filter of the application", 5, 3, [](QComboBox*) { return Filter(false); }, false},
        {"a row that cannot be chosen", 5, 3,
         [](QComboBox* box) {
             auto* model = qobject_cast<QStandardItemModel*>(box->model());
             model->item(3)->setEnabled(false);
             return std::shared_ptr<void>();
         },
         false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Window w;
        QComboBox* box = c.shut ? new ShutBox(&w.top) : new QComboBox(&w.top);
        box->setObjectName(QStringLiteral("ComboStaff"));
        box->setEditable(c.editable);
        for (int i = 0; i < c.rows; ++i) box->addItem(QStringLiteral("職員 %1").arg(i));
        box->setGeometry(20, 140, 200, 28);
        box->show();
        QSignalSpy activated(box, &QComboBox::activated);
        const auto held = c.change(box);
        EXPECT_EQ(bool(Choose(box, c.choose)), c.takes);
        EXPECT_EQ(box->currentIndex() == c.choose, c.takes) << box->currentIndex();
        // Only the choice made; the pointer passing over a row to a row it cannot take chooses
        // that row, as Qt's list does under a person's hand, and the helper still fails.
        EXPECT_EQ(activated.count(), c.takes || c.passedOver ? 1 : 0);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "the list is left open";
    }
}

// A row the box does not have is no choice.
TEST(PersonInput, ARowTheBoxDoesNotHaveFails) {
    Window w;
    auto* box = new QComboBox(&w.top);
    box->addItems({QStringLiteral("一"), QStringLiteral("二")});
    box->show();
    EXPECT_FALSE(Choose(box, 2));
    EXPECT_FALSE(Choose(nullptr, 0));
}

// The window system's events already queued reach the program before the press, as they do for
// a person: a window's activation still on its way must not land while the button is held (the
// button, losing the focus, would be let go without a click).
TEST(PersonInput, APressComesAfterWhatTheWindowSystemHadQueued) {
    const struct Case {
        const char* what;
        std::function<std::shared_ptr<void>(Window&)> before;
    } cases[] = {
        {"nothing queued", [](Window&) { return std::shared_ptr<void>(); }},
        {"a list the program opened and closed at once",
         [](Window& w) {
             auto* box = new QComboBox(&w.top);
             box->addItems({QStringLiteral("一"), QStringLiteral("二")});
             box->setGeometry(20, 140, 200, 28);
             box->show();
             EXPECT_TRUE(Press(w.edit));  // the window settled, the focus in it
             box->showPopup();
             box->hidePopup();
             return std::shared_ptr<void>();
         }},
        {"a second window shown over it just now",
         [](Window&) {
             auto other = std::make_shared<QWidget>();
             other->resize(200, 100);
             other->show();
             return std::shared_ptr<void>(other);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Window w;
        QSignalSpy clicked(w.button, &QPushButton::clicked);
        const auto held = c.before(w);
        EXPECT_TRUE(Press(w.button));
        EXPECT_EQ(clicked.count(), 1) << "the press reached the button and gave no click";
    }
}

}  // namespace
