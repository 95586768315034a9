// The tool's child processes end with it: killed, or told to end.
#include <signal.h>

#include <QProcess>
#include <fstream>

#include "ToolFixture.h"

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

}  // namespace backuptest
