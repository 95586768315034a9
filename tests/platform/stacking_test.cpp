// Boxes of the programs under openbox: each is stacked above the window that
// asked, the always-on-top print preview and full-screen windows included.
#include "tests/platform/stacking.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>

#include "backup/_formmain.h"
#include "client/Winmain.h"
#include "client/_formmain.h"
#include "client/components/Panel.h"
#include "manager/reports/_dlgprintpreview.h"
#include "platform/MessageBox.h"
#include "platform/MessageBoxLook.h"
#include "standalone/Screentable.h"
#include "standalone/_formmain.h"
#include "standalone/_formseiseki.h"
#include "tests/support/PersonInput.h"
#include "texteditor/Main.h"

namespace stacking {

std::vector<qulonglong> ClientStacking() {
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"),
                {QStringLiteral("-display"), Display, QStringLiteral("-root"),
                 QStringLiteral("_NET_CLIENT_LIST_STACKING")});
    xprop.waitForFinished(10000);
    std::vector<qulonglong> ids;
    const QString out = QString::fromLatin1(xprop.readAllStandardOutput());
    const QRegularExpression hex(QStringLiteral("0x[0-9a-fA-F]+"));
    for (auto it = hex.globalMatch(out); it.hasNext();)
        ids.push_back(it.next().captured(0).toULongLong(nullptr, 16));
    return ids;
}

BoxSeen AskAndLook(QWidget* asking, const std::function<void()>& ask, const QString& picture) {
    BoxSeen seen;
    QWidget* top = asking->window();
    int polls = 0;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* box = QApplication::activeModalWidget();
        if (!box || !box->isVisible()) return;
        const std::vector<qulonglong> ids = ClientStacking();
        const auto b = std::find(ids.begin(), ids.end(), qulonglong(box->winId()));
        const auto t = std::find(ids.begin(), ids.end(), qulonglong(top->winId()));
        if ((b == ids.end() || t == ids.end()) && ++polls < 500) return;
        poll.stop();
        seen.Shown = b != ids.end() && t != ids.end();
        seen.Above = seen.Shown && b > t;
        seen.Title = box->windowTitle();
        seen.Parent = box->parentWidget();
        const QString dir = qEnvironmentVariable("SOLVANE_PNG_DIR");
        if (!dir.isEmpty() && QTest::qWaitForWindowExposed(box)) {
            for (int i = 0; i < 10; ++i) QApplication::processEvents();  // painted
            QGuiApplication::primaryScreen()->grabWindow(0).save(
                QDir(dir).filePath(picture + QStringLiteral(".png")));
        }
        QTest::keyClick(box->windowHandle(), Qt::Key_Escape);
    });
    poll.start();
    ask();
    poll.stop();
    return seen;
}

}  // namespace stacking

using stacking::AskAndLook;
using stacking::BoxSeen;

namespace {

class ReportForm : public manager::TReportForm {
public:
    ReportForm() : TReportForm(nullptr, QStringLiteral("カルテ 印刷プレビュー"), false) {}
    int printed = 0;
    void OnPrint() override { ++printed; }
};

}  // namespace

// The manager's preview stays on top; its question Q061 must come up above
// it, or the preview seems frozen ("閉じる" waits for the hidden box).
TEST(Stacking, PrintQuestionIsAboveTheAlwaysOnTopPreview) {
    ASSERT_TRUE(stacking::WindowManagerRuns());
    ReportForm report;
    report.QuickRepPreview();
    ASSERT_TRUE(stacking::Settled(report.Preview));
    const BoxSeen seen = AskAndLook(
        report.Preview, [&] { EXPECT_TRUE(solvane::test::Press(report.Preview->BitBtnPrint)); },
        QStringLiteral("stacking-manager-preview"));
    ASSERT_TRUE(seen.Shown);
    EXPECT_EQ(seen.Parent, report.Preview);
    EXPECT_TRUE(seen.Above);
    EXPECT_EQ(report.printed, 0) << "Esc answers No";
    EXPECT_TRUE(report.Preview->isVisible());
}

// A box of the client, asked for without a window as its data module does,
// over its full-screen main window.
TEST(Stacking, ClientBoxIsAboveItsFullScreenMainWindow) {
    ASSERT_TRUE(stacking::WindowManagerRuns());
    platform::SetMessageBoxLook(client::TouchMessageBoxLook(QSize(1024, 768)));
    client::TFormMain main;
    main.show();
    main.TimerDBLoad->stop();  // no database here
    ASSERT_TRUE(stacking::Settled(&main));
    const BoxSeen seen = AskAndLook(
        &main,
        [] {
            platform::ShowMessageBox(nullptr, QStringLiteral("データベースに接続できません。"),
                                     QStringLiteral("エラー"));
        },
        QStringLiteral("stacking-client-main"));
    platform::SetMessageBoxLook({});
    ASSERT_TRUE(seen.Shown);
    EXPECT_EQ(seen.Parent, &main);
    EXPECT_TRUE(seen.Above);
}

namespace {

// What the window manager knows of a window: its frame extents (left, right,
// top, bottom), "" when it has set none.
QString FrameExtents(QWidget* w) {
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"),
                {QStringLiteral("-display"), stacking::Display, QStringLiteral("-id"),
                 QString::number(w->winId()), QStringLiteral("_NET_FRAME_EXTENTS")});
    xprop.waitForFinished(10000);
    const QString out = QString::fromLatin1(xprop.readAllStandardOutput());
    const int eq = out.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : out.mid(eq + 1).trimmed();
}

// Asks the window manager to close a window, as its close button or Alt+F4
// does (_NET_CLOSE_WINDOW to the root window).
void AskWindowManagerToClose(QWidget* w) {
    stacking::AskWindowManager(w->winId(), "_NET_CLOSE_WINDOW",
                               {XCB_CURRENT_TIME, 2 /* from a pager or a key binding: the user */});
}

// A screen of the chain that writes down how it is left.
class LoggedScreen : public client::TFormBase {
public:
    LoggedScreen(QWidget* owner, QString name, std::vector<QString>& log)
        : TFormBase(owner), name_(std::move(name)), log_(log) {}
    void OnChildClosed() override { log_.push_back(name_ + QStringLiteral(" logs out")); }

protected:
    void closeEvent(QCloseEvent* e) override {
        log_.push_back(name_ + QStringLiteral(" closes"));
        TFormBase::closeEvent(e);
    }

private:
    QString name_;
    std::vector<QString>& log_;
};

}  // namespace

// The client's window has no border, so no close button for a stray touch;
// a close request from the desktop during a run leaves the run, then the menu,
// logs out and ends the program, as the screens' own ways out would.
TEST(Stacking, ClientWindowHasNoCloseButtonAndACloseRequestLeavesTheRunInOrder) {
    ASSERT_TRUE(stacking::WindowManagerRuns());
    std::vector<QString> log;
    client::TFormMain main;
    main.show();
    main.TimerDBLoad->stop();  // no database here
    ASSERT_TRUE(stacking::Settled(&main));
    auto* login = new LoggedScreen(&main, QStringLiteral("login"), log);
    main.ChildScreen.AttachScreen(main.PanelMainClient, login, false);
    auto* menu = new LoggedScreen(login, QStringLiteral("menu"), log);
    login->ChildScreen.AttachScreen(main.PanelMainClient, menu, false);
    login->hide();
    auto* run = new LoggedScreen(menu, QStringLiteral("run"), log);
    menu->ChildScreen.AttachScreen(main.PanelMainClient, run, false);
    menu->hide();
    const qulonglong id = main.winId();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const auto ids = stacking::ClientStacking();
            return std::find(ids.begin(), ids.end(), id) != ids.end();
        },
        10000))
        << "the window manager lists the window";

    // Qt hears of the window manager's placing after the window manager has done it
    EXPECT_TRUE(QTest::qWaitFor([&] { return main.geometry() == main.screen()->geometry(); }));
    EXPECT_EQ(FrameExtents(&main), QStringLiteral("0, 0, 0, 0"));
    const QRect frame = main.frameGeometry();
    EXPECT_EQ(frame, main.geometry()) << "no title bar above the window";
    EXPECT_EQ(main.geometry(), main.screen()->geometry());
    const QString dir = qEnvironmentVariable("SOLVANE_PNG_DIR");
    if (!dir.isEmpty())
        QGuiApplication::primaryScreen()->grabWindow(0).save(
            QDir(dir).filePath(QStringLiteral("stacking-client-noborder.png")));

    QPointer<client::TFormBase> runLeft = run;
    // Asked again each second until the window manager has passed it on: a
    // busy machine may take a while to manage the window.
    const bool closed = QTest::qWaitFor(
        [&] {
            AskWindowManagerToClose(&main);
            return QTest::qWaitFor([&] { return !main.isVisible(); }, 1000);
        },
        30000);
    EXPECT_TRUE(closed);
    EXPECT_TRUE(runLeft.isNull());
    EXPECT_EQ(log,
              (std::vector<QString>{QStringLiteral("run closes"), QStringLiteral("menu closes"),
                                    QStringLiteral("login logs out")}));
}

// The stand-alone trainer's question "全消去" over its maximised host.
TEST(Stacking, TrainerQuestionIsAboveItsHost) {
    ASSERT_TRUE(stacking::WindowManagerRuns());
    namespace fs = std::filesystem;
    QTemporaryDir work;
    const QString old = QDir::currentPath();
    QDir::setCurrent(work.path());
    fs::copy(fs::path(SOLVANE_RESOURCES_DIR) / "sysdata", "sysdata", fs::copy_options::recursive);
    for (const char* sub : {"sysdata/reibun", "sysdata/dokusyo"}) {
        fs::create_directories(sub);
        std::ofstream(fs::path(sub) / "index.txt", std::ios::binary) << "t\r\n\r\n1.txt\r\n\r\n";
    }
    {
        holm::TFormMain host(nullptr, work.path().toStdString() + "/");
        host.show();
        ASSERT_TRUE(stacking::Settled(&host));
        ASSERT_FALSE(host.StartFailed());
        host.ShowScreen(holm::SK_SEISEKI);
        auto* results = qobject_cast<holm::TFormSeiseki*>(host.CurrentScreen);
        ASSERT_NE(results, nullptr);
        const BoxSeen seen = AskAndLook(
            results, [&] { results->LabelButtonDeleteClick(); },
            QStringLiteral("stacking-holm-results"));
        ASSERT_TRUE(seen.Shown);
        EXPECT_EQ(seen.Title, QStringLiteral("確認"));
        EXPECT_TRUE(seen.Above);
    }
    QDir::setCurrent(old);
}

// The backup tool's question before a dump, over its window.
TEST(Stacking, BackupQuestionIsAboveItsWindow) {
    ASSERT_TRUE(stacking::WindowManagerRuns());
    QTemporaryDir dir;
    qputenv("SOLVANE_REGISTRY_FILE", dir.filePath(QStringLiteral("registry.ini")).toLocal8Bit());
    std::unique_ptr<backup::TMainForm> form;
    {
        const platform::ScopedMessageBoxRecorder quiet;  // what the start may say of the tools
        form = std::make_unique<backup::TMainForm>();
        form->show();
    }
    ASSERT_TRUE(stacking::Settled(form.get()));
    platform::ScopedFileDialogAnswers answers;
    answers.QueueAnswer(dir.filePath(QStringLiteral("ZENT.backup")));
    const BoxSeen seen = AskAndLook(
        form.get(), [&] { form->BitBtnDBDumpClick(); }, QStringLiteral("stacking-backup"));
    qunsetenv("SOLVANE_REGISTRY_FILE");
    ASSERT_TRUE(seen.Shown);
    EXPECT_EQ(seen.Parent, form.get());
    EXPECT_TRUE(seen.Above);
}

// Tokedit's question on closing an edited text, over its window.
TEST(Stacking, EditorQuestionIsAboveItsWindow) {
    ASSERT_TRUE(stacking::WindowManagerRuns());
    tokedit::TForm1 editor(QStringList{});
    editor.show();
    ASSERT_TRUE(stacking::Settled(&editor));
    editor.Memo1->setPlainText(QStringLiteral("あいうえお"));
    editor.Memo1->document()->setModified(true);
    const BoxSeen seen = AskAndLook(
        &editor, [&] { editor.close(); }, QStringLiteral("stacking-editor"));
    ASSERT_TRUE(seen.Shown);
    EXPECT_EQ(seen.Parent, &editor);
    EXPECT_TRUE(seen.Above);
    EXPECT_TRUE(editor.isVisible()) << "Esc keeps the text open";
}
