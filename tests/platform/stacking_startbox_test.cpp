// Under openbox: the boxes HOLM shows at its start (its fatal box over a main window the window
// manager has not yet maximised, a refused start's box over its backdrop, a box over no window)
// stand centred on the screen, frame and title bar inside it. CTest runs these at 1024 x 768 and
// at 1280 x 800.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "platform/MessageBox.h"
#include "platform/MessageBoxLook.h"
#include "standalone/Winmain.h"
#include "standalone/_formmain.h"
#include "tests/platform/stacking.h"
#include "tests/platform/stacking_holm.h"

namespace {

using stacking::WmState;

struct Placed {
    bool Came = false;     // a box came up, framed by the window manager
    bool Centred = false;  // ... and came to stand centred
    QRect Frame;           // where it stood last, its frame included
    QRect Inner;           // and its window without the frame
    QString Caption;
};

QRect Area() { return QGuiApplication::primaryScreen()->availableGeometry(); }

bool CentredIn(const QRect& frame, const QRect& area) {
    return area.contains(frame) && std::abs(frame.center().x() - area.center().x()) <= 1 &&
           std::abs(frame.center().y() - area.center().y()) <= 1;
}

// Runs `ask` (which opens a modal box), waits for the window manager to frame the box and for
// it to stand centred, notes its place, saves the screen as <SOLVANE_GRAB_DIR>/<picture>.png
// when asked, and closes it with Esc.
Placed Look(const std::function<void()>& ask, const QString& picture) {
    Placed p;
    QTimer poll;
    poll.setInterval(50);
    bool done = false;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (done || !box || !box->isVisible() || WmState(box) != QStringLiteral("Normal") ||
            !box->windowHandle() || box->windowHandle()->frameMargins().top() <= 0)
            return;
        done = true;
        poll.stop();
        p.Came = true;
        p.Caption = box->windowTitle();
        p.Centred = QTest::qWaitFor([&] { return CentredIn(box->frameGeometry(), Area()); },
                                    stacking::kWindowManagerMs);
        p.Frame = box->frameGeometry();
        p.Inner = box->geometry();
        const QString dir = qEnvironmentVariable("SOLVANE_GRAB_DIR");
        if (!dir.isEmpty()) {
            box->repaint();  // drawn, and the X server has it, before the grab
            QGuiApplication::sync();
            QProcess::execute(
                QStringLiteral("import"),
                {QStringLiteral("-display"), stacking::Display, QStringLiteral("-window"),
                 QStringLiteral("root"), QDir(dir).filePath(picture + QStringLiteral(".png"))});
        }
        QTest::keyClick(box->windowHandle(), Qt::Key_Escape);
        if (box->isVisible()) box->reject();
    });
    poll.start();
    ask();
    poll.stop();
    return p;
}

void ExpectCentredWithItsTitleBar(const Placed& p) {
    ASSERT_TRUE(p.Came) << "no box came up";
    const QRect area = Area();
    EXPECT_TRUE(p.Centred) << "frame " << p.Frame.x() << "," << p.Frame.y() << " "
                           << p.Frame.width() << "x" << p.Frame.height() << " on " << area.width()
                           << "x" << area.height();
    EXPECT_TRUE(area.contains(p.Frame));
    // the title bar is above the window, on the screen
    EXPECT_GT(p.Inner.top(), p.Frame.top());
    EXPECT_GE(p.Frame.top(), area.top());
}

class StartBoxes : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(stacking::WindowManagerRuns());
        // HOLM's large boxes, as its start sets them for the screen
        platform::SetMessageBoxLook(holm::HolmMessageBoxLook(Area().size()));
    }
    void TearDown() override { platform::SetMessageBoxLook({}); }
    QString Size() const {
        return QStringLiteral("%1x%2").arg(Area().width()).arg(Area().height());
    }
};

}  // namespace

TEST_F(StartBoxes, TheFatalBoxStandsCentredOnTheScreen) {
    stacking::HolmFolder folder("sysdata/kotowaza.txt");
    holm::TFormMain form(nullptr, folder.Base());
    const Placed p = Look(
        [&] {
            form.show();
            EXPECT_TRUE(QTest::qWaitFor([&] { return form.StartFailed(); }));
        },
        QStringLiteral("holm-fatal-") + Size());
    ExpectCentredWithItsTitleBar(p);
    EXPECT_EQ(p.Caption, QStringLiteral("致命的エラー"));
    EXPECT_TRUE(form.StartFailed());
}

TEST_F(StartBoxes, ARefusedStartsBoxStandsCentredOnTheScreen) {
    const Placed p = Look(
        [] {
            holm::ShowStartRefusal(QStringLiteral(
                "アプリケーションを二重起動できません.\nHOLM はすでに起動しています。"));
        },
        QStringLiteral("holm-refusal-") + Size());
    ExpectCentredWithItsTitleBar(p);
}

TEST_F(StartBoxes, ABoxOverNoWindowStandsCentredOnTheScreen) {
    const Placed p = Look(
        [] {
            platform::ShowMessageBox(nullptr, QStringLiteral("起動できませんでした。"),
                                     QStringLiteral("ソルネ"), platform::MsgIcon::Error);
        },
        QStringLiteral("holm-nowindow-") + Size());
    ExpectCentredWithItsTitleBar(p);
}
