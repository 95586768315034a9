// What the window manager and the screen sizes do to HOLM's pages: the same
// size always gives the same layout, and no control of a choice page covers
// a button.
#include <QAbstractScrollArea>
#include <QApplication>
#include <QDir>
#include <QPlainTextEdit>

#include "HostFixture.h"
#include "client/components/Labelbutton.h"
#include "client/components/Panel.h"
#include "platform/Application.h"
#include "standalone/_formbaseplay.h"

using namespace holm;

namespace {

struct Placed {
    QString name;
    QRect rect;
    int face;
    bool operator==(const Placed& o) const {
        return name == o.name && rect == o.rect && face == o.face;
    }
};

std::vector<Placed> Buttons(const QWidget* host) {
    std::vector<Placed> all;
    for (const client::TLabelButton* b : host->findChildren<client::TLabelButton*>())
        all.push_back({b->objectName(), QRect(b->mapTo(host, QPoint(0, 0)), b->size()),
                       b->font().pixelSize()});
    return all;
}

// The sizes HOLM is shown at: the common screens, and the design's own.
const QSize kScreens[] = {QSize(800, 600),   QSize(1024, 768), QSize(1280, 800),
                          QSize(1280, 1024), QSize(1366, 768), QSize(1920, 1080)};

}  // namespace

// A minimise and its restore pass the window through other sizes (its
// normal size, a size of the window manager's); twenty of them leave every
// button of every screen where it was, at its size and face.
TEST_F(HostTest, MinimisingTwentyTimesLeavesEveryButtonAsItWas) {
    // The rules HOLM's start installs, which undo a minimise: this test may run alone.
    platform::InstallWindowRules();
    Start();
    const QSize home = host->size();
    for (int kind = 0; kind < SK_COUNT; ++kind) {
        host->ShowScreen(kind);
        QCoreApplication::sendPostedEvents();
        if (!host->CurrentScreen || CurrentKind() != kind) continue;
        SCOPED_TRACE(kind);
        const std::vector<Placed> before = Buttons(host.get());
        ASSERT_FALSE(before.empty());
        for (int i = 0; i < 20; ++i) {
            host->setWindowState(host->windowState() | Qt::WindowMinimized);
            // the window rules show it again
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return !(host->windowState() & Qt::WindowMinimized); }, 2000));
            host->resize(i % 2 ? QSize(800, 600) : QSize(1366, 705));
            host->resize(home);
        }
        const std::vector<Placed> after = Buttons(host.get());
        ASSERT_EQ(after.size(), before.size());
        for (size_t i = 0; i < before.size(); ++i)
            EXPECT_EQ(after[i].rect, before[i].rect) << before[i].name.toStdString();
        EXPECT_TRUE(after == before);
    }
}

// On every size HOLM is shown at, no control of a training's choice page
// covers one of its buttons (目の動きの練習's caution memo and スタート among them).
TEST_F(HostTest, NoControlOfAChoicePageCoversAButton) {
    const QString grab = qEnvironmentVariable("SOLVANE_PNG_DIR");
    for (const QSize& size : kScreens) {
        Start(size.width(), size.height());
        for (int kind = SK_MENU_PLAY + 1; kind < SK_COUNT; ++kind) {
            host->ShowScreen(kind);
            QCoreApplication::sendPostedEvents();
            auto* play = qobject_cast<TFormBasePlay*>(host->CurrentScreen);
            if (!play || CurrentKind() != kind || !play->PanelInput->isVisible()) continue;
            SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height() << " kind "
                                            << kind << " " << play->objectName().toStdString());
            QWidget* page = play->PanelInput;
            std::vector<const QWidget*> buttons, others;
            for (const QWidget* w : page->findChildren<QWidget*>()) {
                if (!w->isVisibleTo(page)) continue;
                if (qobject_cast<const client::TLabelButton*>(w))
                    buttons.push_back(w);
                else if (qobject_cast<const QAbstractScrollArea*>(w))
                    others.push_back(w);
            }
            auto at = [page](const QWidget* w) {
                return QRect(w->mapTo(page, QPoint(0, 0)), w->size());
            };
            for (size_t i = 0; i < buttons.size(); ++i) {
                for (size_t j = i + 1; j < buttons.size(); ++j)
                    EXPECT_FALSE(at(buttons[i]).intersects(at(buttons[j])))
                        << buttons[i]->objectName().toStdString() << " / "
                        << buttons[j]->objectName().toStdString();
                for (const QWidget* o : others)
                    EXPECT_FALSE(at(buttons[i]).intersects(at(o)))
                        << buttons[i]->objectName().toStdString() << " / "
                        << o->objectName().toStdString();
            }
            if (!grab.isEmpty() && kind == SK_EYE_MOVE)
                host->grab().save(QDir(grab).filePath(
                    QStringLiteral("holm-eyemove-%1x%2.png").arg(size.width()).arg(size.height())));
        }
        host.reset();
    }
}
