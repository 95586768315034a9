// Under openbox: every kind of box of every program, as the one box makes it, and the programs'
// own dialogs ask the window manager for no minimise and no maximise, and the window manager
// offers neither (the actions it allows are what it draws buttons for).
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QDir>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "backup/_dlgrestorepass.h"
#include "backup/_formmain.h"
#include "client/Winmain.h"
#include "client/_formmain.h"
#include "manager/reports/_dlgprintpreview.h"
#include "manager/shell/_dlgpasschange.h"
#include "platform/Boxkinds.h"
#include "platform/MessageBox.h"
#include "platform/MessageBoxLook.h"
#include "standalone/_formmain.h"
#include "tests/platform/stacking.h"
#include "tests/platform/stacking_holm.h"
#include "texteditor/About.h"
#include "texteditor/Main.h"

namespace {

// A property of the window as xprop shows it ("NAME = values"): atoms by name, other values as
// hexadecimal numbers. Read over a connection of its own, as another client sees it.
QString Xprop(QWidget* w, const char* property) {
    xcb_connection_t* c = xcb_connect(stacking::Display.toLatin1().constData(), nullptr);
    QStringList values;
    if (!xcb_connection_has_error(c)) {
        xcb_get_property_reply_t* r = xcb_get_property_reply(
            c,
            xcb_get_property(c, 0, static_cast<xcb_window_t>(w->winId()),
                             stacking::AtomOf(property), XCB_GET_PROPERTY_TYPE_ANY, 0, 64),
            nullptr);
        if (r && r->format == 32) {
            const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(r));
            const int n = xcb_get_property_value_length(r) / 4;
            for (int i = 0; i < n; ++i) {
                if (r->type != XCB_ATOM_ATOM) {
                    values << QStringLiteral("0x") + QString::number(v[i], 16);
                    continue;
                }
                xcb_get_atom_name_reply_t* a =
                    xcb_get_atom_name_reply(c, xcb_get_atom_name(c, v[i]), nullptr);
                values << (a ? QString::fromLatin1(xcb_get_atom_name_name(a),
                                                   xcb_get_atom_name_name_length(a))
                             : QString::number(v[i]));
                free(a);
            }
        }
        free(r);
    }
    xcb_disconnect(c);
    if (values.isEmpty()) return QString::fromLatin1(property) + QStringLiteral(":  not found.");
    return QString::fromLatin1(property) + QStringLiteral(" = ") +
           values.join(QStringLiteral(", "));
}

// What a window asked for and what the window manager offers it.
struct Hints {
    QString Motif;    // "_MOTIF_WM_HINTS(_MOTIF_WM_HINTS) = 0x3, 0x24, 0x1a, 0x0, 0x0"
    QString Allowed;  // "_NET_WM_ALLOWED_ACTIONS(ATOM) = _NET_WM_ACTION_MOVE, ..."
    QString Type;     // what the window says it is, for the message
};

Hints Read(QWidget* w) {
    return {Xprop(w, "_MOTIF_WM_HINTS"), Xprop(w, "_NET_WM_ALLOWED_ACTIONS"),
            Xprop(w, "_NET_WM_WINDOW_TYPE")};
}

// The faults of one window: a minimise or maximise asked for or offered.
std::string Faults(const Hints& h) {
    std::string faults;
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("= (0x[0-9a-f]+), (0x[0-9a-f]+), (0x[0-9a-f]+)"))
            .match(h.Motif);
    if (!m.hasMatch()) return "no Motif hints: " + h.Motif.toStdString();
    const uint flags = m.captured(1).toUInt(nullptr, 16);
    const uint functions = m.captured(2).toUInt(nullptr, 16);
    const uint decorations = m.captured(3).toUInt(nullptr, 16);
    if (!(flags & 1u) || (functions & (1u | 8u | 16u)))
        faults += "the functions allow a minimise or maximise; ";
    if ((flags & 2u) && (decorations & (1u | 32u | 64u)))
        faults += "the decorations draw a minimise or maximise button; ";
    if (!h.Allowed.contains(QStringLiteral("_NET_WM_ACTION_CLOSE")))
        faults += "the window manager has not listed its actions: " + h.Allowed.toStdString();
    // What openbox allows is what it draws buttons for and offers in its window menu.
    for (const char* action : {"_NET_WM_ACTION_MINIMIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ",
                               "_NET_WM_ACTION_MAXIMIZE_VERT"})
        if (h.Allowed.contains(QString::fromLatin1(action)))
            faults += std::string("offered ") + action + "; ";
    if (!faults.empty()) faults += "(" + h.Type.toStdString() + ")";
    return faults;
}

// Runs `ask` (which opens a modal box), reads the box's hints once the window manager has it,
// then closes it with Esc.
std::string BoxFaults(const std::function<void()>& ask) {
    std::string faults = "no box came up";
    QTimer poll;
    poll.setInterval(10);
    bool done = false;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* box = QApplication::activeModalWidget();
        if (done || !box || !box->isVisible() || !stacking::Managed(box)) return;
        done = true;
        poll.stop();
        // The window manager lists the actions as it maps the box; a moment later on a busy
        // machine.
        Hints h;
        [[maybe_unused]] const bool listed = QTest::qWaitFor(
            [&] {
                h = Read(box);
                return h.Allowed.contains(QStringLiteral("_NET_WM_ACTION_CLOSE"));
            },
            5000);
        faults = Faults(h);
        // Whatever it asks for, a box takes the keyboard as it comes up (Enter answers it).
        if (!QTest::qWaitFor([box] { return box->isActiveWindow(); }, stacking::kWindowManagerMs))
            faults += "the box did not get the keyboard; ";
        QTest::keyClick(box->windowHandle(), Qt::Key_Escape);
        if (box->isVisible())
            if (auto* d = qobject_cast<QDialog*>(box)) d->reject();
    });
    poll.start();
    ask();
    poll.stop();
    return faults;
}

// Every kind of box the one box makes, asked for by `asking`.
void ExpectEveryBoxKind(QWidget* asking) {
    ASSERT_TRUE(stacking::Settled(asking->window()));
    for (platform::MsgIcon icon : platform::EveryMsgIcon)
        for (platform::MsgButtons buttons : platform::EveryMsgButtons)
            EXPECT_EQ(BoxFaults([&] {
                          platform::ShowMessageBox(asking, QStringLiteral("保存できませんでした。"),
                                                   QStringLiteral("エラー"), icon, buttons);
                      }),
                      "")
                << "icon " << static_cast<int>(icon) << ", buttons " << static_cast<int>(buttons);
}

class Report : public manager::TReportForm {
public:
    Report() : TReportForm(nullptr, QStringLiteral("カルテ 印刷プレビュー"), false) {}
    void OnPrint() override {}
};

}  // namespace

// One test per program, each over every kind of its boxes.
TEST(WindowHints, TheClientAsksForNoMinimiseOrMaximise) {
    ASSERT_TRUE(stacking::WindowManagerRuns());
    platform::SetMessageBoxLook(client::TouchMessageBoxLook(QSize(1024, 768)));
    client::TFormMain main;
    main.show();
    main.TimerDBLoad->stop();
    ExpectEveryBoxKind(&main);
    // Asked without a window, as the data module's save-failure box is.
    EXPECT_EQ(BoxFaults([] {
                  platform::ShowMessageBox(nullptr, QStringLiteral("保存できませんでした。"),
                                           QStringLiteral("エラー"));
              }),
              "");
    platform::SetMessageBoxLook({});
}

TEST(WindowHints, TheTrainerAsksForNoMinimiseOrMaximise) {
    ASSERT_TRUE(stacking::WindowManagerRuns());
    stacking::HolmHost holm;
    holm.host->show();
    ASSERT_FALSE(holm.host->StartFailed());
    ExpectEveryBoxKind(holm.host.get());
}

TEST(WindowHints, TheBackupToolAsksForNoMinimiseOrMaximise) {
    ASSERT_TRUE(stacking::WindowManagerRuns());
    QTemporaryDir dir;
    qputenv("SOLVANE_REGISTRY_FILE", dir.filePath(QStringLiteral("registry.ini")).toLocal8Bit());
    std::unique_ptr<backup::TMainForm> form;
    {
        const platform::ScopedMessageBoxRecorder quiet;
        form = std::make_unique<backup::TMainForm>();
    }
    form->show();
    ExpectEveryBoxKind(form.get());
    EXPECT_EQ(BoxFaults([&] {
                  backup::TDlgRestorePass dlg(form.get(), "");
                  dlg.exec();
              }),
              "")
        << "its own dialog";
    qunsetenv("SOLVANE_REGISTRY_FILE");
}

TEST(WindowHints, TokeditAsksForNoMinimiseOrMaximise) {
    ASSERT_TRUE(stacking::WindowManagerRuns());
    tokedit::TForm1 editor(QStringList{});
    editor.show();
    ExpectEveryBoxKind(&editor);
    EXPECT_EQ(BoxFaults([&] {
                  tokedit::TAboutBox about(&editor);
                  about.exec();
              }),
              "")
        << "its own dialog";
    // The find and replace dialogs hold no window, and are boxes all the same: neither
    // minimised nor maximised, and they take the keyboard as they come up.
    for (tokedit::TFindDialog* dialog : {editor.FindDialog1, editor.ReplaceDialog1}) {
        SCOPED_TRACE(dialog->objectName().toStdString());
        if (dialog == editor.FindDialog1)
            editor.N3Click();
        else
            editor.N14Click();
        ASSERT_TRUE(stacking::Settled(dialog));
        Hints h;
        [[maybe_unused]] const bool listed = QTest::qWaitFor(
            [&] {
                h = Read(dialog);
                return h.Allowed.contains(QStringLiteral("_NET_WM_ACTION_CLOSE"));
            },
            5000);
        EXPECT_EQ(Faults(h), "");
        EXPECT_TRUE(QTest::qWaitFor([dialog] { return dialog->isActiveWindow(); },
                                    stacking::kWindowManagerMs));
        dialog->CloseDialog();
    }
}

TEST(WindowHints, TheManagerAsksForNoMinimiseOrMaximise) {
    ASSERT_TRUE(stacking::WindowManagerRuns());
    Report report;
    report.QuickRepPreview();
    ExpectEveryBoxKind(report.Preview);
    EXPECT_EQ(BoxFaults([&] {
                  manager::TDlgPassChange dlg(report.Preview);
                  dlg.exec();
              }),
              "")
        << "its own dialog";
}
