// The tests' input helper must fail wherever a person's input would not reach the control: an
// application-wide filter that eats it, a widget standing over it, a modal window in front, a
// hidden window. It passes for a plain button, and its keys land in the field that has the focus.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <memory>

#include "tests/support/PersonInput.h"

using solvane::test::Drag;
using solvane::test::Key;
using solvane::test::Press;
using solvane::test::Tap;
using solvane::test::Type;

namespace {

// Eats presses, touches and keys, as a filter of the application may: of every object, or only
// of the windows (what the system hands the program first), which an event sent straight to a
// widget never meets.
class EatPresses : public QObject {
public:
    explicit EatPresses(bool onlyWindows) : onlyWindows_(onlyWindows) {}

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (onlyWindows_ && !o->isWindowType()) return false;
        return e->type() == QEvent::MouseButtonPress || e->type() == QEvent::TouchBegin ||
               e->type() == QEvent::KeyPress;
    }

private:
    bool onlyWindows_;
};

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

}  // namespace
