// The tool's child processes end with it: killed, or told to end.
#include <signal.h>

#include <QProcess>
#include <fstream>

#include "ToolFixture.h"
#include "backup/_dlgdumplog.h"
#include "tests/support/PersonInput.h"
#include "tests/support/Windowclick.h"

namespace backuptest {

class ToolChildren : public ToolFixture {
protected:
    void SetUp() override {
        ToolFixture::SetUp();
        // A tool that runs until it is ended. The restore's look at whose dump it is (before its
        // question) answers at once, as an old dump without an identity: the tool that runs on is
        // the restore itself.
        for (const char* name : {"pg_dump", "pg_restore"}) {
            QFile f(path("pg/bin/") + name);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(
                "#!/bin/sh\ncase \" $* \" in *\" --data-only \"*) exit 0;; esac\n"
                "echo $$ > \"$FAKE_OUT/toolpid.tmp\"\n"
                "mv \"$FAKE_OUT/toolpid.tmp\" \"$FAKE_OUT/toolpid\"\nexec sleep 600\n");
        }
        setSetting("RestoreCodeHash", AccessCodeHash());
    }

    // Ended or only waiting to be reaped.
    static bool Gone(pid_t pid) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string pidField, comm, state;
        if (!(stat >> pidField >> comm >> state)) return true;
        return state == "Z" || state == "X";
    }
};

TEST_F(ToolChildren, TheRunningToolEndsWithTheProgram) {
    struct Case {
        const char* mode;
        int signal;
        const char* logged;  // the log line's result, or "" for none
    };
    const Case cases[] = {
        {"restore", SIGKILL, ""},
        {"backup", SIGKILL, ""},
        {"restore", SIGTERM, ",失敗"},
        {"backup", SIGTERM, ",失敗"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " signal " + std::to_string(c.signal));
        QFile::remove(path("toolpid"));
        QFile::remove(startDir() + "/ZENTBackup.log");
        // A restore takes only a dump that is there, the carer's own.
        QFile::remove(outDir() + "/run.backup");
        if (std::string(c.mode) == "restore") {
            QFile dump(outDir() + "/run.backup");
            ASSERT_TRUE(dump.open(QIODevice::WriteOnly));
            dump.write("dump");
        }
        QProcess helper;
        helper.setWorkingDirectory(startDir());
        helper.setProcessChannelMode(QProcess::ForwardedChannels);
        helper.start(TOOL_HELPER_PATH, {c.mode, outDir() + "/run.backup"});
        ASSERT_TRUE(helper.waitForStarted());
        ASSERT_TRUE(WaitFor([&] { return QFile::exists(path("toolpid")); }, 20000));
        const pid_t tool = lines("toolpid").value(0).toInt();
        ASSERT_GT(tool, 0);
        ASSERT_FALSE(Gone(tool));

        ::kill(static_cast<pid_t>(helper.processId()), c.signal);
        ASSERT_TRUE(helper.waitForFinished(20000));
        const bool ended = WaitFor([&] { return Gone(tool); }, 20000);
        EXPECT_TRUE(ended) << "the tool runs on after the program";
        if (!ended) ::kill(tool, SIGKILL);

        if (*c.logged) {
            EXPECT_EQ(helper.exitStatus(), QProcess::NormalExit);
            EXPECT_NE(logText().find(platform::ToCp932(c.logged)), std::string::npos)
                << "the interrupted run is logged as a failure";
        } else {
            EXPECT_EQ(logText().find(platform::ToCp932("成功")), std::string::npos);
        }
    }
}

// pg_restore asked whose dump it is, before the restore's question, hangs (a dump on a stalled
// disk): the window answers meanwhile, its progress says what it waits for and offers 中止, and
// 中止 or closing the window ends the tool; nothing is asked, restored or logged.
TEST_F(ToolChildren, AHungLookAtTheDumpLeavesTheWindowAnsweringAndEndsWhenStopped) {
    {
        QFile f(path("pg/bin/pg_restore"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(
            "#!/bin/sh\ncase \" $* \" in *\" --data-only \"*)\n"
            "  echo $$ > \"$FAKE_OUT/toolpid.tmp\"\n"
            "  mv \"$FAKE_OUT/toolpid.tmp\" \"$FAKE_OUT/toolpid\"; exec sleep 600;;\nesac\n"
            "echo pg_restore >> \"$FAKE_OUT/calls\"\n");
    }
    const QString dump = outDir() + "/mine.backup";
    {
        QFile f(dump);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("dump");
    }
    const struct {
        const char* what;
        void (*stop)(backup::TMainForm& form);
    } cases[] = {
        {"中止",
         [](backup::TMainForm& form) {
             EXPECT_TRUE(solvane::test::Press(form.Progress->BitBtnStop));
         }},
        {"the window closed",
         [](backup::TMainForm& form) { form.window()->windowHandle()->close(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(path("toolpid"));
        platform::ScopedMessageBoxRecorder boxes;
        backup::TMainForm form;
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        fileAnswers = {dump};
        ASSERT_TRUE(solvane::test::Press(form.BitBtnDBRestore));
        // The press came back while the tool hangs.
        ASSERT_TRUE(WaitFor([&] { return QFile::exists(path("toolpid")); }, 20000));
        const pid_t tool = lines("toolpid").value(0).toInt();
        ASSERT_GT(tool, 0);
        EXPECT_FALSE(Gone(tool));
        ASSERT_TRUE(WaitFor([&] { return form.Progress->isVisible(); }, 5000));
        EXPECT_EQ(form.Progress->PanelState->text(), "ダンプを確認しています...");
        EXPECT_TRUE(form.Progress->BitBtnStop->isVisible());
        // The window takes a person's input: the history opens and closes.
        bool history = false;
        QTimer shut;
        shut.setInterval(20);
        QObject::connect(&shut, &QTimer::timeout, &form, [&] {
            auto* d = form.findChild<backup::TDlgDumpLog*>("DlgDumpLog");
            if (!d || !d->isVisible()) return;
            shut.stop();
            history = true;
            d->close();
        });
        shut.start();
        EXPECT_TRUE(solvane::test::Press(form.BitBtnLog));
        EXPECT_TRUE(history);
        // A second restore is not started meanwhile.
        EXPECT_TRUE(solvane::test::ClickThroughWindow(form.BitBtnDBRestore));
        EXPECT_EQ(dialogKinds.size(), 1u);

        c.stop(form);
        const bool ended = WaitFor([&] { return Gone(tool); }, 20000);
        EXPECT_TRUE(ended) << "the hung tool runs on";
        if (!ended) ::kill(tool, SIGKILL);
        ASSERT_TRUE(WaitFor([&] { return !form.Worker.IsRunning(); }, 20000));
        QCoreApplication::processEvents();
        EXPECT_FALSE(form.Progress->isVisible());
        EXPECT_EQ(boxes.Count(), 0u) << boxes.Last().text.toStdString();
        EXPECT_EQ(form.findChild<backup::TDlgRestorePass*>(), nullptr);
        EXPECT_TRUE(toolCalls().isEmpty()) << "nothing restored";
        EXPECT_TRUE(form.Log.empty());
        dialogKinds.clear();
    }
}

}  // namespace backuptest
