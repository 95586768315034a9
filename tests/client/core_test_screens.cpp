// The screen framework: registry, factory, fitting, scaling, closing and the
// routing of commands down the chain of open screens.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <QTest>

#include "client/Cconfig.h"
#include "client/Dbforminfo.h"
#include "client/_formbase.h"
#include "client/_formbasemenu.h"
#include "client/components/Labelbutton.h"
#include "core_testscreens.h"

using namespace client;
using coretest::ScopedTestScreens;
using coretest::TestScreen;

// Names must match in full: a missing letter or a trailing space gives -1. A bare catalogue key
// such as Click123 is not a screen name either; it needs the Play prefix.
TEST(ScreenRegistry, FindIgnoresAsciiCaseOnly) {
    struct Case {
        const char* name;
        int id;
    } cases[] = {
        {"Login", 0},
        {"login", 0},
        {"LOGIN", 0},
        {"lOgIn", 0},
        {"Logi", -1},
        {"Login ", -1},
        {"", -1},
        {"Ranking", 9},
        {"History", 10},
        {"PlayClick123", 11},
        {"playdokusyo", 32},
        {"Play100kazoe", 13},
        {"Click123", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindScreenId(QString::fromLatin1(c.name)), c.id) << c.name;
    EXPECT_EQ(FindScreenId(QStringLiteral("Ｌogin")), -1);  // full-width letters are not ASCII
    // Each entry's Id equals its position, which lets other code index ScreenRegistry directly by
    // id, as the next test does.
    for (int i = 0; i < SCREEN_COUNT; ++i) EXPECT_EQ(ScreenRegistry[i].Id, i);
}

TEST(ScreenRegistry, PlayScreensAreNamedAfterTheCatalogueKeys) {
    for (int id = SCREEN_FIRST_PLAY; id < SCREEN_COUNT; ++id) {
        const QString name = QString::fromLatin1(ScreenRegistry[id].Name);
        ASSERT_TRUE(name.startsWith(QStringLiteral("Play"))) << name.toStdString();
    }
    // One play screen for each of the 22 catalogue rows; a training added there needs a screen
    // here as well.
    EXPECT_EQ(SCREEN_COUNT - SCREEN_FIRST_PLAY, 22);
}

TEST(ScreenRegistry, CreateMakesOnlyRegisteredScreens) {
    ScopedTestScreens screens({"MenuUser", "PlayClick123"});
    // Ranking and History have ids in the registry, but a factory for them is refused. Having an
    // id therefore does not mean that a screen can be created.
    EXPECT_FALSE(
        RegisterScreen(QStringLiteral("Ranking"), [](QWidget* o) { return new TestScreen(o); }));
    EXPECT_FALSE(
        RegisterScreen(QStringLiteral("History"), [](QWidget* o) { return new TestScreen(o); }));
    EXPECT_FALSE(
        RegisterScreen(QStringLiteral("Nowhere"), [](QWidget* o) { return new TestScreen(o); }));

    TestScreen owner(nullptr);
    // The names fail for different reasons: two were refused above, Login has an id but was given
    // no factory here, Nowhere is unknown, and MenuUse is merely the beginning of a registered
    // name.
    for (const char* n : {"Ranking", "History", "Login", "Nowhere", "MenuUse"})
        EXPECT_EQ(CreateScreen(&owner, QString::fromLatin1(n)), nullptr) << n;
    // Creation ignores case in the same way as the id lookup, so the lower-case name reaches the
    // factory registered as MenuUser.
    TFormBase* made = CreateScreen(&owner, QStringLiteral("menuuser"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->Owner(), &owner);
    EXPECT_EQ(made->OwnerForm(), &owner);
    EXPECT_TRUE(made->isHidden());  // not yet shown or docked

    CChildScreen holder;
    // A failed open returns false and leaves the holder empty, so callers can test either one.
    EXPECT_FALSE(holder.OpenScreen(&owner, &owner, QStringLiteral("History"), false));
    EXPECT_EQ(holder.Screen(), nullptr);
}

// A plain window of 1000 x 500 in which screens are docked. It is shown at once because a child
// widget counts as visible only when its parents are.
class Parent : public ::testing::Test {
protected:
    Parent() {
        parent.resize(1000, 500);
        parent.show();
    }
    // TabletMode is a global, so it is reset here, where it also happens after a failed assertion;
    // otherwise the tablet case would affect later tests.
    void TearDown() override { TabletMode = 0; }
    QWidget parent;
};

// The smaller of the two ratios decides, sizes are cut to whole pixels, and the rest is split
// evenly. For 1000 x 500 the ratio is 500/628, the width 735.7 becomes 735, and the left margin is
// (1000 - 735) / 2 = 132. For 500 x 1000 the ratio is 500/924, the height 339.8 becomes 339, and
// the top margin is 330.
TEST_F(Parent, FitKeepsTheAspectRatioCentred) {
    struct Case {
        int pw, ph, tablet;
        QRect expected;
    } cases[] = {
        {1000, 500, 0, QRect(132, 0, 735, 500)}, {924, 628, 0, QRect(0, 0, 924, 628)},
        {924, 1000, 0, QRect(0, 186, 924, 628)}, {1848, 1256, 0, QRect(0, 0, 1848, 1256)},
        {500, 1000, 1, QRect(0, 330, 500, 339)},  // a tablet's portrait parent is portrait
    };
    for (const Case& c : cases) {
        TabletMode = c.tablet;
        parent.resize(c.pw, c.ph);
        TestScreen screen(nullptr);
        screen.setParent(&parent);
        screen.resize(924, 628);
        CChildScreen::FitScreen(&screen);
        EXPECT_EQ(screen.geometry(), c.expected) << c.pw << "x" << c.ph;
    }
}

TEST_F(Parent, AttachShowsTitlesAndReplaces) {
    ScopedTestScreens screens({"MenuUser", "MenuPlay"});
    TestScreen owner(nullptr);
    CChildScreen holder;
    // Owner and docking parent are separate arguments: the first is the form the screen belongs
    // to, the second the widget it is placed in.
    ASSERT_TRUE(holder.OpenScreen(&owner, &parent, QStringLiteral("MenuUser"), false));
    auto* first = static_cast<TestScreen*>(holder.Screen());
    EXPECT_EQ(first->parentWidget(), &parent);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->Shows, 1);
    EXPECT_EQ(first->geometry(), QRect(132, 0, 735, 500));
    // Unlike the fitted size, control positions are rounded to the nearest pixel: 10 becomes 7.95
    // and then 8, and 100 becomes 79.5 and then 80.
    EXPECT_EQ(first->Box->geometry(), QRect(8, 16, 80, 40));  // scaled by 735/924

    const int alive = TestScreen::Alive;
    // With the last argument true the screen fills its parent instead of keeping its aspect ratio.
    // Opening into a holder in use deletes the earlier screen, so first must not be used after
    // this.
    ASSERT_TRUE(holder.OpenScreen(&owner, &parent, QStringLiteral("MenuPlay"), true));
    EXPECT_EQ(TestScreen::Alive, alive);  // the first one was deleted
    EXPECT_EQ(holder.Screen()->geometry(), parent.rect());
    holder.CloseChildScreen();
    EXPECT_EQ(holder.Screen(), nullptr);
    EXPECT_EQ(TestScreen::Alive, alive - 1);
}

TEST_F(Parent, ScalesByTheSmallerRatioFromTheDesignSize) {
    TestScreen screen(nullptr);
    screen.setParent(&parent);
    screen.show();
    // Both ratios are 2 here, so position, size and font pixel size all double from the design
    // values.
    screen.resize(1848, 1256);
    EXPECT_EQ(screen.Box->geometry(), QRect(20, 40, 200, 100));
    EXPECT_EQ(screen.Box->font().pixelSize(), 80);
    EXPECT_EQ(screen.DesignWidth, 924);  // the design stays what it was
    screen.resize(924, 628);
    EXPECT_EQ(screen.Box->geometry(), QRect(10, 20, 100, 50));
    EXPECT_EQ(screen.Box->font().pixelSize(), 40);

    screen.resize(1848, 628);  // wide: the height ratio (1) is the smaller one
    EXPECT_EQ(screen.Box->geometry(), QRect(10, 20, 100, 50));
    screen.resize(1848, 628);  // same size again: nothing
    screen.resize(628, 1848);  // portrait, as it stands (never turned): by the width, 628/924
    // 628/924 is about 0.68, so 10, 20, 100 and 50 become 6.8, 13.6, 68.0 and 34.0 before
    // rounding.
    EXPECT_EQ(screen.Box->geometry(), QRect(7, 14, 68, 34));

    // With scaling off the box must stay as it was; the height ratio of 314/628 would otherwise
    // have halved it.
    screen.ScalingEnabled = 0;
    screen.resize(924, 314);
    EXPECT_EQ(screen.Box->geometry(), QRect(7, 14, 68, 34));
}

// Whatever sizes a screen passed through, at 1024 x 768 its controls stand
// and read as on a screen shown at 1024 x 768 directly; one the program
// placed itself on the way stays where it was placed.
TEST_F(Parent, ASizeLooksAsShownThereDirectlyWhateverCameBefore) {
    TestScreen direct(nullptr);
    direct.setParent(&parent);
    direct.show();
    direct.resize(1024, 768);
    const std::vector<QSize> square{QSize(800, 800)};
    // A hundred size changes, several of them shrinking the screen. If each step scaled the
    // rounded result of the one before, the errors would add up and the box would drift away from
    // direct.
    std::vector<QSize> twenty;
    for (int i = 0; i < 20; ++i)
        twenty.insert(twenty.end(), {QSize(800, 800), QSize(768, 1024), QSize(1280, 1024),
                                     QSize(1000, 333), QSize(1024, 768)});
    const struct {
        const char* name;
        std::vector<QSize> before;
    } cases[] = {{"square", square},
                 {"upright, larger", {QSize(768, 1024), QSize(1280, 1024)}},
                 {"twenty times", twenty}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestScreen screen(nullptr);
        screen.setParent(&parent);
        screen.show();
        for (const QSize& size : c.before) screen.resize(size);
        screen.resize(1024, 768);
        EXPECT_EQ(screen.Box->geometry(), direct.Box->geometry());
        EXPECT_EQ(screen.Box->font().pixelSize(), direct.Box->font().pixelSize());

        // The box and its font are changed between two resizes, without telling the screen. It has
        // to notice this and take the new values as its base, or the next resize would put the old
        // layout back.
        screen.Box->setGeometry(30, 40, 50, 60);
        QFont face = screen.Box->font();
        face.setPixelSize(33);
        screen.Box->setFont(face);
        for (const QSize& size : c.before) screen.resize(size);
        screen.resize(1024, 768);
        // The values must return exactly, not within a pixel, although they were scaled and
        // rounded at each size on the way.
        EXPECT_EQ(screen.Box->geometry(), QRect(30, 40, 50, 60));
        EXPECT_EQ(screen.Box->font().pixelSize(), 33);
    }
}

// Three screens open below a root: CMD_BACK goes to the innermost.
class Chain : public ::testing::Test {
protected:
    // The member order matters: screens is declared before root, so the names are registered
    // before the chain is opened and stay registered until root has been destroyed.
    Chain() : screens({"MenuUser", "MenuPlay", "PlayClick123"}), root(nullptr) {
        root.resize(924, 628);
        root.show();
        Open(root, "MenuUser");
        Open(*a(), "MenuPlay");
        Open(*b(), "PlayClick123");
    }
    void Open(TFormBase& from, const char* name) {
        // Root has no parent widget, so the first screen is docked in root itself. The later ones
        // use their opener's parent, which is root again, so all three are siblings in one window
        // while ownership forms the chain.
        QWidget* holder = from.parentWidget() ? from.parentWidget() : &from;
        ASSERT_TRUE(from.ChildScreen.OpenScreen(&from, holder, QString::fromLatin1(name), false));
        from.hide();
        // Root contains the docked screens, so leaving it hidden would hide them too.
        if (&from == &root) root.show();
    }
    // These accessors walk the chain anew at each call, so they follow a replaced or closed screen
    // where a saved pointer would go stale.
    TestScreen* a() { return static_cast<TestScreen*>(root.ChildScreen.Screen()); }
    TestScreen* b() { return static_cast<TestScreen*>(a()->ChildScreen.Screen()); }
    TestScreen* c() { return b() ? static_cast<TestScreen*>(b()->ChildScreen.Screen()) : nullptr; }

    ScopedTestScreens screens;
    TestScreen root;
};

TEST_F(Chain, BackClosesOnlyTheThirdScreen) {
    ASSERT_NE(c(), nullptr);
    TestScreen* second = b();
    // The command is given to root but acts on the end of the chain, so the sender need not know
    // how many screens are open.
    DoCommand(&root, CMD_BACK);
    EXPECT_NE(c(), nullptr);  // posted, not yet handled
    QApplication::processEvents();
    EXPECT_EQ(c(), nullptr);
    EXPECT_EQ(b(), second);
    EXPECT_FALSE(second->isHidden());
    // The direct owner is told twice, before and after its child goes, in this order. The screen
    // above it hears nothing.
    EXPECT_EQ(second->Events, (std::vector<QString>{"closing", "closed"}));
    EXPECT_TRUE(a()->Events.empty());
}

TEST_F(Chain, OtherCommandsTravelDownToEveryScreen) {
    DoCommand(&root, CMD_RETRY_OR_RESULT);
    EXPECT_EQ(root.Commands, (std::vector<int>{11}));
    EXPECT_EQ(a()->Commands, (std::vector<int>{11}));
    EXPECT_EQ(c()->Commands, (std::vector<int>{11}));
    // A command may also enter the chain lower down; here it is handed straight to the innermost
    // screen.
    DoCommand(c(), CMD_CANCEL);
    EXPECT_EQ(c()->Commands.back(), CMD_CANCEL);
}

TEST_F(Chain, ACloseRequestForAReplacedChildLeavesTheNewOneOpen) {
    TestScreen* third = c();
    third->CloseScreen();  // request posted for the third screen ...
    // Opening a new child deletes the third screen while its close request is still queued, so
    // third must not be used from here on. The request has to stay tied to the screen that posted
    // it, or it would close the replacement.
    ASSERT_TRUE(b()->ChildScreen.OpenScreen(b(), b()->parentWidget(),
                                            QStringLiteral("PlayClick123"), false));
    TestScreen* replacement = c();
    ASSERT_NE(replacement, nullptr);
    QApplication::processEvents();  // ... arrives after it was replaced
    EXPECT_EQ(c(), replacement);
    EXPECT_TRUE(b()->Events.empty());
    // The replacement's own request still works, so the stale one was dropped without blocking
    // later ones.
    replacement->CloseScreen();
    QApplication::processEvents();
    EXPECT_EQ(c(), nullptr);
}

TEST_F(Chain, ExitClosesTheScreenForm) {
    // Unlike CMD_BACK, this takes effect within the call: the form is hidden before any posted
    // event is handled.
    DoCommand(c(), CMD_EXIT);
    EXPECT_TRUE(c()->isHidden());
}

TEST_F(Chain, TitleAndButtonRequestsTravelUpToTheRoot) {
    // Overrides the three requests to record them at the top. The two screens below do not
    // override them, so a value can only arrive here by being passed from owner to owner.
    struct Recorder : TestScreen {
        using TestScreen::TestScreen;
        void SetTitle(const QString& t) override { Title = t; }
        void SetFunctionButton(int i, int c, const QString& cap) override {
            Button = {i, c};
            Caption = cap;
        }
        void SetConfirmText(int i, const QString& t) override { Confirm[i] = t; }
        QString Title, Caption, Confirm[2];
        std::pair<int, int> Button;
    } top(nullptr);
    // Linked by owner alone, with no docking, which shows that requests climb the owner chain and
    // not the widget parents.
    TestScreen middle(&top);
    TestScreen leaf(&middle);
    leaf.SetTitle(QStringLiteral("計算"));
    leaf.SetFunctionButton(1, CMD_BACK_CONFIRM, QStringLiteral("戻る"));
    leaf.SetConfirmText(0, QStringLiteral("中止しますか？"));
    EXPECT_EQ(top.Title, QStringLiteral("計算"));
    EXPECT_EQ(top.Button, std::make_pair(1, 13));
    EXPECT_EQ(top.Caption, QStringLiteral("戻る"));
    EXPECT_EQ(top.Confirm[0], QStringLiteral("中止しますか？"));
    top.CloseScreen();  // no owner: nothing happens
    QApplication::processEvents();
}

// A menu screen: tiled background and the hint bar keyed by the button Tag.
class Menu : public TFormBaseMenu {
public:
    Menu() : TFormBaseMenu(nullptr) {
        for (int i = 0; i < 3; ++i) {
            Buttons[i] = new TLabelButton(this);
            Buttons[i]->setGeometry(10 + i * 200, 10, 180, 60);
            // Bound before Tag and Hint are filled in below, so both have to be read when the
            // pointer arrives and not at binding time.
            BindHint(Buttons[i]);
        }
        Buttons[0]->Tag = 1;
        Buttons[0]->Hint = QStringLiteral("一つ目");
        Buttons[1]->Tag = 1;
        Buttons[1]->Hint = QStringLiteral("二つ目");
        Buttons[2]->Tag = 0;
        Buttons[2]->Hint = QStringLiteral("出ない");
        SetDesignSize(1000, 630);
    }
    TLabelButton* Buttons[3];
};

TEST(MenuBase, HintBarIsKeyedByTheButtonTag) {
    Menu menu;
    menu.show();
    // The pointer moves go through the native window, so it has to be on screen before they are
    // sent.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    // The pointer moved over the button through the window, no button held.
    auto move = [&menu](QWidget* w) {
        QTest::mouseMove(menu.windowHandle(), w->mapTo(&menu, QPoint(5, 5)));
    };
    move(menu.Buttons[0]);
    EXPECT_EQ(menu.PanelMessage->Caption(), QStringLiteral("一つ目"));
    move(menu.Buttons[1]);  // same Tag: the first hint stays
    EXPECT_EQ(menu.PanelMessage->Caption(), QStringLiteral("一つ目"));
    move(menu.Buttons[2]);  // Tag 0 never shows a hint
    EXPECT_EQ(menu.PanelMessage->Caption(), QStringLiteral("一つ目"));
    // The point (5, 5) of the form lies outside the buttons, which start at (10, 10). Reaching the
    // bare form empties the bar and sets the remembered tag to 0.
    move(&menu);
    EXPECT_TRUE(menu.PanelMessage->Caption().isEmpty());
    EXPECT_EQ(menu.LastHintTag, 0);
    // The same button that was ignored above now shows its hint, because the remembered tag no
    // longer equals its own.
    move(menu.Buttons[1]);
    EXPECT_EQ(menu.PanelMessage->Caption(), QStringLiteral("二つ目"));
}

TEST(MenuBase, BackgroundTilesCoverTheForm) {
    Menu menu;
    menu.show();
    ASSERT_EQ(menu.size(), QSize(1000, 630));
    EXPECT_EQ(menu.PanelMessage->geometry(), QRect(0, 580, 1000, 50));
    QImage canvas(1000, 630, QImage::Format_RGB32);
    // A colour the tile is not expected to contain, so that any spot left unpainted can be found
    // afterwards.
    canvas.fill(Qt::magenta);
    QPainter p(&canvas);
    menu.FormPaint(p);
    // Painting has to be finished before the pixels of the canvas are read.
    p.end();
    // 25 x 16 tiles: the last row reaches past the bottom; no form colour shows.
    const QImage tile = menu.ImageBack->Picture();
    ASSERT_EQ(tile.size(), QSize(40, 40));
    // 999 is 24 x 40 + 39 and 629 is 15 x 40 + 29, so the last visible pixel belongs to column 24,
    // row 15. The sixteenth row would end at 640 and is cut off at 630.
    EXPECT_EQ(canvas.pixel(999, 629), tile.pixel(39, 29));
    EXPECT_EQ(canvas.pixel(960, 600), tile.pixel(0, 0));
    // A step of 7 is smaller than a tile, so each of the 25 x 16 tiles is sampled several times
    // without reading all 630000 pixels.
    for (int x = 0; x < 1000; x += 7)
        for (int y = 0; y < 630; y += 7)
            ASSERT_NE(canvas.pixelColor(x, y), QColor(Qt::magenta)) << x << "," << y;
}
