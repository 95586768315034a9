// Under openbox, with no task bar to bring a window back: a minimise request on any box of any
// program, or on the client's and the trainer's full-screen windows, leaves the program shown;
// a refused second start brings the running program to the front.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "backup/_dlgdumplog.h"
#include "backup/_dlgprogress.h"
#include "backup/_dlgrestorepass.h"
#include "backup/_formmain.h"
#include "client/Winmain.h"
#include "client/_formmain.h"
#include "client/components/Labelbutton.h"
#include "manager/reports/_dlgprintpreview.h"
#include "manager/shell/_dlgpasschange.h"
#include "platform/Application.h"
#include "platform/MessageBox.h"
#include "platform/MessageBoxLook.h"
#include "platform/NamedMutex.h"
#include "standalone/_formmain.h"
#include "tests/platform/stacking.h"
#include "tests/platform/stacking_holm.h"
#include "texteditor/About.h"
#include "texteditor/Main.h"

namespace {

// Asks the window manager to minimise a window, as a pager, a key binding or the title bar's
// button does (WM_CHANGE_STATE IconicState to the root window).
void RequestMinimise(QWidget* w) {
    stacking::AskWindowManager(w->winId(), "WM_CHANGE_STATE", {3 /* IconicState */});
}

using stacking::HasNetState;
using stacking::Managed;
using stacking::RequestNetState;
using stacking::WindowManagerCaughtUp;
using stacking::WmState;

// Shown after a minimise request: the window manager has it in the normal state, and so has Qt.
// Waits for the window manager to have acted on the request, then for the program to undo it.
bool StaysShown(QWidget* w) {
    if (!WindowManagerCaughtUp(w)) return false;
    return QTest::qWaitFor(
        [w] { return w->isVisible() && !w->isMinimized() && WmState(w) == "Normal"; },
        stacking::kWindowManagerMs);
}

struct Outcome {
    bool Came = false;  // the box came up, managed
    bool BoxShown = false;
    bool ProgramShown = false;
};

// Runs `ask` (which opens a modal box), asks the window manager to minimise the box once it is
// managed, and looks at the box and the program's window; then closes the box with Esc.
Outcome MinimiseModal(QWidget* program, const std::function<void()>& ask) {
    Outcome o;
    QTimer poll;
    poll.setInterval(50);
    bool done = false;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* box = QApplication::activeModalWidget();
        if (done || !box || !box->isVisible() || WmState(box) != "Normal") return;
        done = true;
        poll.stop();
        o.Came = true;
        RequestMinimise(box);
        o.BoxShown = StaysShown(box);
        o.ProgramShown = StaysShown(program);
        QTest::keyClick(box->windowHandle(), Qt::Key_Escape);
        if (box->isVisible())
            if (auto* d = qobject_cast<QDialog*>(box)) d->reject();
    });
    poll.start();
    ask();
    poll.stop();
    return o;
}

void ExpectStaysShown(const Outcome& o) {
    EXPECT_TRUE(o.Came);
    EXPECT_TRUE(o.BoxShown) << "the box was left minimised";
    EXPECT_TRUE(o.ProgramShown) << "the program was left minimised";
}

class Report : public manager::TReportForm {
public:
    Report() : TReportForm(nullptr, QStringLiteral("カルテ 印刷プレビュー"), false) {}
    void OnPrint() override {}
};

}  // namespace

// Every kind of box of every program: the one message box, the programs' own dialogs, Qt's own
// dialogs, and the backup tool's progress window.
TEST(Minimise, NoBoxOfAnyProgramHidesItsProgram) {
    ASSERT_TRUE(stacking::WindowManagerRuns());
    auto message = [](QWidget* asking) {
        return [asking] {
            platform::ShowMessageBox(asking, QStringLiteral("保存できませんでした。"),
                                     QStringLiteral("エラー"), platform::MsgIcon::Error);
        };
    };
    {
        SCOPED_TRACE("the client");
        platform::SetMessageBoxLook(client::TouchMessageBoxLook(QSize(1024, 768)));
        client::TFormMain main;
        main.show();
        main.TimerDBLoad->stop();  // no database here
        ASSERT_TRUE(stacking::Settled(&main));
        // Asked without a window, as the data module's save-failure box is.
        ExpectStaysShown(MinimiseModal(&main, message(nullptr)));
        platform::SetMessageBoxLook({});
    }
    {
        SCOPED_TRACE("the trainer");
        stacking::HolmHost holm;
        holm.host->show();
        ASSERT_TRUE(stacking::Settled(holm.host.get()));
        ASSERT_FALSE(holm.host->StartFailed());
        ExpectStaysShown(MinimiseModal(holm.host.get(), message(holm.host.get())));
    }
    {
        SCOPED_TRACE("the backup tool");
        QTemporaryDir dir;
        qputenv("SOLVANE_REGISTRY_FILE",
                dir.filePath(QStringLiteral("registry.ini")).toLocal8Bit());
        std::unique_ptr<backup::TMainForm> form;
        {
            const platform::ScopedMessageBoxRecorder quiet;
            form = std::make_unique<backup::TMainForm>();
        }
        form->show();
        ASSERT_TRUE(stacking::Settled(form.get()));
        ExpectStaysShown(MinimiseModal(form.get(), message(form.get())));
        ExpectStaysShown(MinimiseModal(form.get(), [&] {
            backup::TDlgRestorePass dlg(form.get(), "");
            dlg.exec();
        }));
        ExpectStaysShown(MinimiseModal(form.get(), [&] {
            backup::TDlgDumpLog dlg(form.get(), {});
            dlg.exec();
        }));
        // The progress window is not modal: asked directly.
        form->Progress->show();
        ASSERT_TRUE(stacking::Settled(form->Progress));
        RequestMinimise(form->Progress);
        EXPECT_TRUE(StaysShown(form->Progress)) << "the progress window";
        EXPECT_TRUE(StaysShown(form.get()));
        form->Progress->close();
        qunsetenv("SOLVANE_REGISTRY_FILE");
    }
    {
        SCOPED_TRACE("Tokedit");
        tokedit::TForm1 editor(QStringList{});
        editor.show();
        ASSERT_TRUE(stacking::Settled(&editor));
        ExpectStaysShown(MinimiseModal(&editor, message(&editor)));
        ExpectStaysShown(MinimiseModal(&editor, [&] {
            tokedit::TAboutBox about(&editor);
            about.exec();
        }));
        // One of Qt's own dialogs (not the desktop's), as its file dialogs are.
        ExpectStaysShown(MinimiseModal(&editor, [&] {
            QFileDialog dialog(&editor);
            dialog.setOption(QFileDialog::DontUseNativeDialog);
            dialog.exec();
        }));
    }
    {
        SCOPED_TRACE("the manager");
        Report report;
        report.QuickRepPreview();
        ASSERT_TRUE(stacking::Settled(report.Preview));
        ExpectStaysShown(MinimiseModal(report.Preview, message(report.Preview)));
        ExpectStaysShown(MinimiseModal(report.Preview, [&] {
            manager::TDlgPassChange dlg(report.Preview);
            dlg.exec();
        }));
    }
}

// The full-screen windows themselves: a minimise request is undone.
TEST(Minimise, TheClientAndTheTrainerCannotBeMinimised) {
    ASSERT_TRUE(stacking::WindowManagerRuns());
    {
        client::TFormMain main;
        main.show();
        main.TimerDBLoad->stop();
        ASSERT_TRUE(stacking::Settled(&main));
        RequestMinimise(&main);
        EXPECT_TRUE(StaysShown(&main)) << "the client";
    }
    {
        stacking::HolmHost holm;
        holm.host->show();
        ASSERT_TRUE(stacking::Settled(holm.host.get()));
        EXPECT_FALSE(holm.host->windowFlags() & Qt::WindowMinimizeButtonHint);
        RequestMinimise(holm.host.get());
        EXPECT_TRUE(StaysShown(holm.host.get())) << "the trainer";
    }
}

namespace {

// Counts the times a window was minimised (by the window manager).
class MinimiseCounter : public QObject {
public:
    int minimised = 0;

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        auto* w = qobject_cast<QWidget*>(o);
        if (e->type() == QEvent::WindowStateChange && w && w->isMinimized()) ++minimised;
        return false;
    }
};

// Counts the changes of one property (on the root, or on any window), as the program sees them:
// the manager's change and the program's undoing of it are two.
class PropertyChanges : public QAbstractNativeEventFilter {
public:
    explicit PropertyChanges(const char* name, xcb_window_t window = 0)
        : window_(window), atom_(stacking::AtomOf(name)) {
        qApp->installNativeEventFilter(this);
    }
    ~PropertyChanges() override { qApp->removeNativeEventFilter(this); }
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        const auto* e = static_cast<const xcb_generic_event_t*>(message);
        if ((e->response_type & 0x7F) != XCB_PROPERTY_NOTIFY) return false;
        const auto* p = reinterpret_cast<const xcb_property_notify_event_t*>(e);
        if (p->atom == atom_ && (!window_ || p->window == window_)) ++changes;
        return false;
    }
    int changes = 0;

private:
    xcb_window_t window_;
    xcb_atom_t atom_;
};

std::vector<QRect> ButtonPlaces(QWidget* window) {
    std::vector<QRect> places;
    for (const client::TLabelButton* b : window->findChildren<client::TLabelButton*>())
        places.push_back(QRect(b->mapTo(window, QPoint(0, 0)), b->size()));
    return places;
}

}  // namespace

// Twenty minimise requests to the trainer under the window manager: each is undone, and every
// button of its menu stands where it stood, at its size.
TEST(Minimise, TwentyRequestsLeaveTheTrainersButtonsAsTheyWere) {
    ASSERT_TRUE(stacking::WindowManagerRuns());
    stacking::HolmHost holm;
    QWidget* host = holm.host.get();
    host->show();
    ASSERT_TRUE(stacking::Settled(host));
    ASSERT_TRUE(QTest::qWaitFor([&] { return host->isMaximized(); }, stacking::kWindowManagerMs));
    const std::vector<QRect> before = ButtonPlaces(host);
    ASSERT_FALSE(before.empty());
    MinimiseCounter counter;
    host->installEventFilter(&counter);
    PropertyChanges wmState("WM_STATE", static_cast<xcb_window_t>(host->winId()));
    // Each request: the manager minimises the window and it is shown again (WM_STATE Iconic,
    // then Normal). Now and then the program's activation of the round before reaches the
    // manager just after the next minimise and undoes it before Qt reads the state, so the
    // program never sees that minimise: more requests are sent until it has seen twenty.
    for (int asked = 0; asked < 60 && counter.minimised < 20; ++asked) {
        const int changes = wmState.changes;
        RequestMinimise(host);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return wmState.changes >= changes + 2 && !host->isMinimized() &&
                       WmState(host) == QStringLiteral("Normal");
            },
            10000))
            << "request " << asked << ": not minimised and shown again; WM_STATE changes "
            << wmState.changes - changes;
    }
    EXPECT_GE(counter.minimised, 10);
    // once the window manager's last sizes and states have arrived
    (void)QTest::qWaitFor([&] { return ButtonPlaces(host) == before && host->isMaximized(); },
                          5000);
    EXPECT_TRUE(ButtonPlaces(host) == before);
    EXPECT_TRUE(host->isMaximized());
    host->removeEventFilter(&counter);
}

namespace {

// Asks the window manager to raise a window, as a click on it would.
void RaiseById(qulonglong id) {
    xcb_connection_t* c = xcb_connect(stacking::Display.toLatin1().constData(), nullptr);
    const uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(c, static_cast<xcb_window_t>(id), XCB_CONFIG_WINDOW_STACK_MODE, &above);
    // taken by the server before the connection closes (see stacking::AskWindowManager)
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    xcb_disconnect(c);
}

bool Above(QWidget* a, qulonglong b) {
    const std::vector<qulonglong> ids = stacking::ClientStacking();
    const auto ia = std::find(ids.begin(), ids.end(), qulonglong(a->winId()));
    const auto ib = std::find(ids.begin(), ids.end(), b);
    return ia != ids.end() && ib != ids.end() && ia > ib;
}

}  // namespace

// The trainer runs behind another program's window; HOLM and the client started again say
// 二重起動 and bring it to the front.
TEST(SecondStart, RaisesTheRunningProgram) {
    ASSERT_TRUE(stacking::WindowManagerRuns());
    QTemporaryDir locks;
    qputenv("SOLVANE_LOCK_DIR", locks.filePath(QStringLiteral("locks")).toLocal8Bit());
    platform::NamedMutex mutex("Tessaly Solvane");
    ASSERT_TRUE(mutex.Acquire());
    stacking::HolmHost holm;
    holm.host->show();
    ASSERT_TRUE(stacking::Settled(holm.host.get()));
    // Something else the carer opened meanwhile, in front of it.
    const std::vector<qulonglong> before = stacking::ClientStacking();
    QProcess other;
    other.start(QStringLiteral(TOKEDIT_PATH), {});
    qulonglong cover = 0;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (const qulonglong id : stacking::ClientStacking())
                if (std::find(before.begin(), before.end(), id) == before.end()) cover = id;
            return cover != 0;
        },
        30000));
    for (const char* program : {HOLM_PATH, ZENTCLIENT_PATH}) {
        SCOPED_TRACE(program);
        // Asked again while it waits: a raise the running program was still finishing can
        // land after the first request on a busy machine.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                if (!Above(holm.host.get(), cover)) return true;
                RaiseById(cover);
                return false;
            },
            stacking::kWindowManagerMs))
            << "the other program is in front";
        const int answered = platform::FrontRequestsAnswered();
        QProcess second;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("SOLVANE_MESSAGE_BOX_LOG"), locks.filePath("boxes"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        second.setProcessEnvironment(env);
        second.setWorkingDirectory(locks.path());
        QFile::remove(locks.filePath("boxes"));
        second.start(QString::fromUtf8(program), {});
        ASSERT_TRUE(QTest::qWaitFor([&] { return second.state() == QProcess::NotRunning; }, 60000));
        QFile log(locks.filePath("boxes"));
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains(QStringLiteral("二重起動")));
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return platform::FrontRequestsAnswered() == answered + 1; },
                            stacking::kWindowManagerMs));
        EXPECT_TRUE(QTest::qWaitFor([&] { return Above(holm.host.get(), cover); },
                                    stacking::kWindowManagerMs))
            << "the running trainer is in front";
    }
    other.terminate();
    other.waitForFinished(10000);
    mutex.Release();
    qunsetenv("SOLVANE_LOCK_DIR");
}

// Two starts refused at once beside the running trainer (HOLM's and the client's): each one's box
// comes up over the trainer and stays there, though each refusal called the trainer to the front.
TEST(SecondStart, TwoRefusedAtOnceEachShowTheirBoxOverTheRunningProgram) {
    ASSERT_TRUE(stacking::WindowManagerRuns());
    QTemporaryDir locks;
    qputenv("SOLVANE_LOCK_DIR", locks.filePath(QStringLiteral("locks")).toLocal8Bit());
    platform::NamedMutex mutex("Tessaly Solvane");
    ASSERT_TRUE(mutex.Acquire());
    stacking::HolmHost holm;
    holm.host->show();
    ASSERT_TRUE(stacking::Settled(holm.host.get()));
    const std::vector<qulonglong> before = stacking::ClientStacking();
    const int answered = platform::FrontRequestsAnswered();
    QProcess refused[2];
    const char* programs[2] = {HOLM_PATH, ZENTCLIENT_PATH};
    // The windows of the refusals (each a window of its own and its box), as the window manager
    // lists them.
    auto added = [&] {
        std::vector<qulonglong> ids;
        for (const qulonglong id : stacking::ClientStacking())
            if (std::find(before.begin(), before.end(), id) == before.end()) ids.push_back(id);
        return ids;
    };
    // One after the other, the second while the first one's box is up: the second call to the
    // front raises the trainer over the first box unless that box stays above it.
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(programs[i]);
        refused[i].setWorkingDirectory(locks.path());
        refused[i].start(QString::fromUtf8(programs[i]), {});
        const size_t windows = 2 * (i + 1);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return platform::FrontRequestsAnswered() == answered + i + 1 &&
                       added().size() >= windows;
            },
            60000))
            << added().size() << " windows, " << platform::FrontRequestsAnswered() - answered
            << " calls answered";
    }
    // Every window of both refusals stands above the trainer, its box where a person sees it.
    auto allAbove = [&] {
        const std::vector<qulonglong> ids = added();
        if (ids.size() < 4) return false;
        for (const qulonglong id : ids)
            if (Above(holm.host.get(), id)) return false;
        return true;
    };
    EXPECT_TRUE(QTest::qWaitFor(allAbove, 10000)) << "a refusal's box is under the trainer";
    // and stays: nothing tells that a late raise will not come, so a moment is let pass
    QTest::qWait(300);
    EXPECT_TRUE(allAbove()) << "the trainer came over a refusal's box";
    for (QProcess& p : refused) {
        EXPECT_EQ(p.state(), QProcess::Running) << "each waits on its box";
        p.kill();
        p.waitForFinished(10000);
    }
    mutex.Release();
    qunsetenv("SOLVANE_LOCK_DIR");
}

namespace {

// openbox obeys a request from a pager as a user's own action.
constexpr uint32_t kFromPager = 2;

// Whether the window manager shows the desktop, as the root's _NET_SHOWING_DESKTOP says.
bool ShowingDesktop() {
    const xcb_atom_t property = stacking::AtomOf("_NET_SHOWING_DESKTOP");
    xcb_connection_t* c = xcb_connect(stacking::Display.toLatin1().constData(), nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_get_property_reply_t* r = xcb_get_property_reply(
        c, xcb_get_property(c, 0, root, property, XCB_ATOM_CARDINAL, 0, 1), nullptr);
    const bool showing = r && r->format == 32 && xcb_get_property_value_length(r) >= 4 &&
                         *static_cast<const uint32_t*>(xcb_get_property_value(r)) != 0;
    free(r);
    xcb_disconnect(c);
    return showing;
}

bool Shaded(QWidget* w) { return HasNetState(w, "_NET_WM_STATE_SHADED"); }

// The box that asks, once the window manager shows it; nullptr when it never does.
QWidget* ShownBox() {
    QWidget* box = nullptr;
    const bool shown = QTest::qWaitFor(
        [&] {
            box = QApplication::activeModalWidget();
            return box && box->isVisible() && WmState(box) == QStringLiteral("Normal");
        },
        10000);
    return shown ? box : nullptr;
}

}  // namespace

// Showing the desktop (openbox's Win+D) hides every window; the client's full-screen window, the
// trainer's and a box over them come back at once, as after a minimise.
TEST(Minimise, ShowingTheDesktopIsUndone) {
    ASSERT_TRUE(stacking::WindowManagerRuns());
    client::TFormMain main;
    main.show();
    main.TimerDBLoad->stop();
    ASSERT_TRUE(stacking::Settled(&main));
    stacking::HolmHost holm;
    holm.host->show();
    ASSERT_TRUE(stacking::Settled(holm.host.get()));
    bool asked = false;
    QTimer::singleShot(0, [&] {
        QWidget* box = ShownBox();
        ASSERT_NE(box, nullptr) << "the box never came up";
        PropertyChanges showing("_NET_SHOWING_DESKTOP");
        stacking::AskWindowManager(0, "_NET_SHOWING_DESKTOP", {1, 0, 0, kFromPager});
        // The manager shows the desktop, and the program leaves it.
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return showing.changes >= 1; }, stacking::kWindowManagerMs))
            << "the window manager never showed the desktop";
        EXPECT_TRUE(QTest::qWaitFor([&] { return showing.changes >= 2 && !ShowingDesktop(); },
                                    stacking::kWindowManagerMs))
            << "the desktop stayed shown; changes seen: " << showing.changes;
        for (QWidget* w :
             {box, static_cast<QWidget*>(&main), static_cast<QWidget*>(holm.host.get())})
            EXPECT_TRUE(StaysShown(w)) << w->objectName().toStdString();
        asked = true;
        QTest::keyClick(box->windowHandle(), Qt::Key_Escape);
    });
    platform::ShowMessageBox(&main, QStringLiteral("確認"), QStringLiteral("確認"),
                             platform::MsgIcon::None, platform::MsgButtons::Ok);
    EXPECT_TRUE(asked);
    EXPECT_FALSE(ShowingDesktop());
}

// Shading (the wheel on a title bar) leaves only the title of a box, or of the trainer's window:
// undone at once, as a minimise is.
TEST(Minimise, ShadingIsUndone) {
    ASSERT_TRUE(stacking::WindowManagerRuns());
    stacking::HolmHost holm;
    holm.host->show();
    ASSERT_TRUE(stacking::Settled(holm.host.get()));
    bool asked = false;
    QTimer::singleShot(0, [&] {
        QWidget* box = ShownBox();
        ASSERT_NE(box, nullptr) << "the box never came up";
        for (QWidget* w : {box, static_cast<QWidget*>(holm.host.get())}) {
            PropertyChanges state("_NET_WM_STATE", static_cast<xcb_window_t>(w->winId()));
            stacking::AskWindowManager(
                w->winId(), "_NET_WM_STATE",
                {1 /* add */, stacking::AtomOf("_NET_WM_STATE_SHADED"), 0, kFromPager});
            // Long enough for the manager to shade it and the program to undo it.
            EXPECT_TRUE(StaysShown(w));
            // Shaded by the manager, then unshaded: two changes at least.
            EXPECT_TRUE(QTest::qWaitFor([&] { return state.changes >= 2 && !Shaded(w); },
                                        stacking::kWindowManagerMs))
                << state.changes;
        }
        asked = true;
        QTest::keyClick(box->windowHandle(), Qt::Key_Escape);
    });
    platform::ShowMessageBox(holm.host.get(), QStringLiteral("確認"), QStringLiteral("確認"),
                             platform::MsgIcon::None, platform::MsgButtons::Ok);
    EXPECT_TRUE(asked);
}
