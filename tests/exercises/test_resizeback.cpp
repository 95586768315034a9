// Every screen of the registry and every page of every exercise: a window
// that passed through sizes of other proportions (the offscreen screen's
// square, upright, a larger screen) and came back to 1024×768 shows each
// control where, at the size and in the face, it has when shown at 1024×768
// directly.
#include <QFontInfo>
#include <QResizeEvent>
#include <QTimer>
#include <map>
#include <set>

#include "../client/screens_fixture.h"
#include "PlayPages.h"
#include "client/Cconfig.h"
#include "client/Dbforminfo.h"
#include "client/_formmain.h"
#include "client/components/Panel.h"
#include "client/content/Random.h"
#include "exercises/Registercounting.h"
#include "exercises/_formbaseplay.h"

using namespace screenstest;
using client::TFormBasePlay;
using client::TFormMain;

namespace {

const QSize kHome(1024, 768);
const QSize kPassed[] = {QSize(800, 800), QSize(768, 1024), QSize(1280, 1024)};

struct Placed {
    std::string name;
    QRect geometry;
    int face;
    bool operator==(const Placed&) const = default;
};

int Px(const QFont& f) { return f.pixelSize() > 0 ? f.pixelSize() : QFontInfo(f).pixelSize(); }

// Every control of the window with its place and face, in the order they were made.
std::vector<Placed> Look(QWidget* top) {
    std::vector<Placed> all;
    for (QWidget* w : top->findChildren<QWidget*>()) {
        if (w->isWindow()) continue;
        std::string name = w->objectName().toStdString();
        for (QWidget* p = w->parentWidget(); p && p != top; p = p->parentWidget())
            name = p->objectName().toStdString() + "/" + name;
        // Qt's own parts of a list (its scroll bars) are laid out by the list
        // when it is shown, not by the screen.
        if (name.find("qt_") != std::string::npos) continue;
        all.push_back({name, w->geometry(), Px(w->font())});
    }
    return all;
}

// A play screen's own clocks stand still: what a run moves in time (the eye
// movement's circle) stands where it began in every walk, however busy the
// machine is, so that only the scaling can tell two walks apart.
class FrozenClocks : public QObject {
public:
    explicit FrozenClocks(QObject* screen) : screen_(screen) { qApp->installEventFilter(this); }
    ~FrozenClocks() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() != QEvent::Timer || !qobject_cast<QTimer*>(o)) return false;
        for (QObject* a = o; a; a = a->parent())
            if (a == screen_) return true;
        return false;
    }

private:
    QObject* screen_;
};

// The sizes a window is given, from its first.
class SizeLog : public QObject {
public:
    std::vector<QSize> Sizes;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Resize) Sizes.push_back(static_cast<QResizeEvent*>(e)->size());
        return false;
    }
};

struct Case {
    const char* name;
    int tabletMode;
    bool passesBeforeDocking;  // else while the screen is shown, at every page
    int rounds;
};

const Case kCases[] = {
    {"docked into a window that passed through other sizes", 0, true, 1},
    {"shown while the window passes through other sizes", 0, false, 1},
    {"shown while the window passes twenty times", 0, false, 20},
    {"on a tablet, shown while the window passes through other sizes", 1, false, 1},
};

class ResizeBack : public ClientWindowTest {
protected:
    void Pass(int rounds) {
        main->setWindowState(Qt::WindowNoState);
        for (int i = 0; i < rounds; ++i) {
            for (const QSize& size : kPassed) {
                main->resize(size);
                Settle();
            }
            main->resize(kHome);
            Settle();
        }
    }

    // The screen `id` on each of its pages, as `look` sees the window; the
    // window passes `rounds` times before docking or at every page.
    void Walk(int id, int tabletMode, bool before, int rounds,
              const std::function<void(const std::string&)>& look) {
        client::TabletMode = tabletMode;
        // The same draws for every walk: a question's figures stand alike.
        int draws = 0;
        client::CRandomGenerator::SetSource([&draws](int n) { return draws++ % n; });
        main = std::make_unique<TFormMain>();
        main->installEventFilter(&log);
        log.Sizes.clear();
        main->show();  // maximised on the 1024×768 screen
        main->TimerDBLoad->stop();
        Settle();
        ASSERT_EQ(main->size(), kHome);
        if (before) Pass(rounds);
        const QString name = QString::fromLatin1(client::ScreenRegistry[id].Name);
        if (id < client::SCREEN_FIRST_PLAY) {
            if (!main->ChildScreen.OpenScreen(main.get(), main->PanelMainClient, name, false))
                return;  // a name that makes no screen of its own
            Settle();
            if (!before) Pass(rounds);
            look(name.toStdString());
            return;
        }
        auto* p = dynamic_cast<TFormBasePlay*>(client::CreateScreen(main.get(), name));
        ASSERT_NE(p, nullptr) << name.toStdString();
        const FrozenClocks frozen(p);
        main->ChildScreen.AttachScreen(main->PanelMainClient, p, false);
        p->StartTraining(nullptr, false);
        Settle();
        WalkPlayPages(
            p, name.toStdString(),
            [&] {
                if (!before) Pass(rounds);
            },
            look);
    }

    SizeLog log;
};

}  // namespace

TEST_F(ResizeBack, EveryScreenAt1024x768LooksAsShownThereDirectly) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::string out;
        for (int id = 0; id < client::SCREEN_COUNT; ++id) {
            std::map<std::string, std::vector<Placed>> direct;
            ASSERT_NO_FATAL_FAILURE(Walk(id, c.tabletMode, false, 0, [&](const std::string& page) {
                direct[page] = Look(main.get());
            }));
            // Never another size on the way: this is the window shown at 1024×768.
            for (const QSize& size : log.Sizes) ASSERT_EQ(size, kHome);
            ASSERT_NO_FATAL_FAILURE(Walk(
                id, c.tabletMode, c.passesBeforeDocking, c.rounds, [&](const std::string& page) {
                    const std::vector<Placed> now = Look(main.get());
                    const std::vector<Placed>& then = direct[page];
                    if (now.size() != then.size()) {
                        out += "\n  " + page + ": " + std::to_string(now.size()) +
                               " controls instead of " + std::to_string(then.size());
                        return;
                    }
                    int differ = 0;
                    for (size_t i = 0; i < now.size(); ++i) {
                        if (now[i] == then[i] || ++differ > 3) continue;
                        const QRect& g = now[i].geometry;
                        const QRect& d = then[i].geometry;
                        out += "\n  " + page + ": " + now[i].name + " at " + std::to_string(g.x()) +
                               "," + std::to_string(g.y()) + " " + std::to_string(g.width()) + "x" +
                               std::to_string(g.height()) + " face " + std::to_string(now[i].face) +
                               ", directly " + std::to_string(d.x()) + "," + std::to_string(d.y()) +
                               " " + std::to_string(d.width()) + "x" + std::to_string(d.height()) +
                               " face " + std::to_string(then[i].face);
                    }
                    if (differ > 3)
                        out += "\n  " + page + ": " + std::to_string(differ - 3) + " more";
                }));
        }
        EXPECT_TRUE(out.empty()) << out;
    }
}
