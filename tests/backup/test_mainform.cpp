#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QTableWidget>
#include <atomic>

#include "ToolFixture.h"
#include "backup/_dlgdumplog.h"
#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/CommaText.h"
#include "platform/MessageBoxLook.h"
#include "platform/Registry.h"
#include "tests/support/JapaneseTexts.h"
#include "tests/support/PersonInput.h"

using namespace backup;
using platform::MsgIcon;
using platform::MsgResult;

namespace backuptest {

using solvane::test::Press;

using MainFormTool = ToolFixture;

TEST_F(MainFormTool, BackupRunsOnTheWorkerAndItsOutcomeArrivesPosted) {
    platform::ScopedMessageBoxRecorder boxes;
    platform::ScopedFakeClock clock(0, QDateTime(QDate(2024, 4, 1), QTime(9, 0, 0)));
    // The worker reads the tick counter before and after the tool: 12 345 ms.
    std::atomic<int> ticks{0};
    platform::SetTickSource([&ticks] { return ticks++ == 0 ? 1000u : 13345u; });

    TMainForm form;
    form.show();
    fileAnswers = {outDir() + "/x.dump"};
    EXPECT_TRUE(Press(form.BitBtnDBDump));

    ASSERT_EQ(dialogKinds.size(), 1u);
    EXPECT_EQ(dialogKinds[0], platform::FileDialogKind::Save);
    EXPECT_TRUE(dialogDirs[0].endsWith("/ZENT20240401090000.backup"))
        << dialogDirs[0].toStdString();
    EXPECT_EQ(dialogFilters[0], "ﾊﾞｯｸｱｯﾌﾟ(*.backup)");
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, "データベースのバックアップを開始します。よろしいですか？");
    EXPECT_EQ(boxes.Last().icon, MsgIcon::Question);
    EXPECT_EQ(boxes.Last().buttons, platform::MsgButtons::YesNo);
    // The click returns at once: the progress window is up, the outcome comes later.
    EXPECT_TRUE(form.Progress->isVisible());
    EXPECT_EQ(form.Progress->PanelState->text(), "バックアップ中...");
    EXPECT_EQ(form.Progress->PanelTime->text(), "0 秒");

    ASSERT_TRUE(WaitFor([&] { return boxes.Count() == 2; }));
    platform::SetTickSource({});
    EXPECT_EQ(boxes.Last().text, "正常に終了しました。");
    EXPECT_EQ(boxes.Last().caption, "ソルヴァーネ");
    EXPECT_EQ(boxes.Last().icon, MsgIcon::Information);
    EXPECT_FALSE(form.Progress->isVisible());
    EXPECT_FALSE(form.Worker.IsRunning());

    // Another extension still dumps to name.backup in the chosen folder, first under a
    // temporary name beside it.
    // The tool names no file: it writes to its standard output, our temporary file.
    EXPECT_EQ(WithoutServer(toolArgs()), QStringList({"-b", "-Fc", "-w"}));
    EXPECT_EQ(ServerOf(toolArgs())["dbname"], "velmora");
    EXPECT_EQ(ServerOf(toolArgs())["user"], "velmora");
    EXPECT_TRUE(IsTempFor(toolOutput(), outDir() + "/x.backup")) << toolOutput().toStdString();
    EXPECT_EQ(outFiles(), QStringList{"x.backup"});
    QFile dumped(outDir() + "/x.backup");
    ASSERT_TRUE(dumped.open(QIODevice::ReadOnly));
    EXPECT_EQ(dumped.readAll(), "dump of " + toolArgs().join(' ').toUtf8() + "\n");
    EXPECT_EQ(lines("cwd"), QStringList{outDir()});
    EXPECT_EQ(logText(), "\"2024/04/01 09:00:00\",12," + platform::ToCp932("成功") + "\r\n");
    EXPECT_EQ(form.Log, std::vector<std::string>{"\"2024/04/01 09:00:00\",12,成功"});
}

TEST_F(MainFormTool, FailedBackupIsLoggedAndShownInTheHistory) {
    platform::ScopedMessageBoxRecorder boxes;
    platform::ScopedFakeClock clock(0, QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)));
    setenv("FAKE_EXIT", "3", 1);
    TMainForm form;
    form.show();
    fileAnswers = {outDir() + "/name with spaces.backup"};
    EXPECT_TRUE(Press(form.BitBtnDBDump));
    ASSERT_TRUE(WaitFor([&] { return boxes.Count() == 2; }));
    EXPECT_EQ(boxes.Last().text, "バックアップに失敗しました。\n\nCode 3");
    EXPECT_EQ(boxes.Last().icon, MsgIcon::Error);
    EXPECT_TRUE(IsTempFor(toolOutput(), outDir() + "/name with spaces.backup"));
    EXPECT_EQ(outFiles(), QStringList()) << "a dump that failed leaves no file";
    EXPECT_EQ(logText(), "\"2024/05/06 07:08:09\",0," + platform::ToCp932("失敗") + "\r\n");

    QStringList row;
    WhenShown(&form, "DlgDumpLog", [&](QWidget* shownLog) {
        auto* d = qobject_cast<TDlgDumpLog*>(shownLog);
        ASSERT_NE(d, nullptr);
        for (int c = 0; c < 3; ++c) row << d->ListDumpLog->item(0, c)->text();
        EXPECT_TRUE(Press(d->BitBtnClose));
    });
    EXPECT_TRUE(Press(form.BitBtnLog));
    EXPECT_EQ(row, QStringList({"2024/05/06 07:08:09", "0 秒", "失敗"}));
    EXPECT_EQ(form.findChild<TDlgDumpLog*>(), nullptr) << "destroyed after its one use";
}

TEST_F(MainFormTool, CancellingAnyStepStartsNothing) {
    setUpRestore();
    platform::ScopedMessageBoxRecorder boxes;
    TMainForm form;
    form.show();

    EXPECT_TRUE(Press(form.BitBtnDBDump));  // save dialog cancelled
    EXPECT_EQ(boxes.Count(), 0u);
    fileAnswers = {outDir() + "/a.backup"};
    boxes.QueueAnswer(MsgResult::No);
    EXPECT_TRUE(Press(form.BitBtnDBDump));  // confirmation declined
    EXPECT_EQ(boxes.Count(), 1u);

    EXPECT_TRUE(Press(form.BitBtnDBRestore));  // open dialog cancelled
    EXPECT_EQ(dialogKinds.size(), 3u);
    EXPECT_EQ(boxes.Count(), 1u);
    fileAnswers = {outDir() + "/a.backup"};
    boxes.QueueAnswer(MsgResult::No);
    EXPECT_TRUE(Press(form.BitBtnDBRestore));  // confirmation declined
    ASSERT_TRUE(WaitFor([&] { return boxes.Count() == 2u; }));
    EXPECT_TRUE(
        boxes.Last().text.startsWith("データベースのリストアを開始します。よろしいですか？"));
    EXPECT_EQ(form.findChild<TDlgRestorePass*>(), nullptr) << "no code asked for";
    AnswerAccessCode(&form, "");  // access-code dialog: wrong code, then cancel
    fileAnswers = {outDir() + "/a.backup"};
    EXPECT_TRUE(Press(form.BitBtnDBRestore));
    ASSERT_TRUE(WaitFor([&] { return boxes.Count() == 4u && !form.Worker.IsRunning(); }));
    EXPECT_EQ(boxes.Last().text, "パスワードを確認してください。");

    QCoreApplication::processEvents();
    EXPECT_TRUE(toolCalls().isEmpty());
    EXPECT_FALSE(form.Progress->isVisible());
    EXPECT_FALSE(form.Worker.IsRunning());
    EXPECT_EQ(form.findChild<TDlgRestorePass*>(), nullptr);
}

// Only a dump of the carer's own in a folder no other account may change is restored; the
// question names the file with its time and size before the code is asked. Anything else is
// refused naming the file and why, before any question: nothing is run.
// The box as the carer sees it, kept as NAME.png where SOLVANE_PNG_DIR points.
void GrabBox(QWidget* owner, const platform::RecordedMessageBox& b, const QString& name) {
    const QString dir = qEnvironmentVariable("SOLVANE_PNG_DIR");
    if (dir.isEmpty()) return;
    EXPECT_TRUE(platform::InstallJapanese());  // as the program starts
    auto box =
        platform::MakeMessageBox(owner, b.text, b.caption, b.icon, b.buttons, b.defaultButton);
    box->show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(box->grab().save(dir + "/" + name + ".png"));
    box->hide();
}

TEST_F(MainFormTool, APlantedDumpIsRefusedAndTheQuestionShowsWhichFile) {
    setUpRestore();
    platform::ScopedMessageBoxRecorder boxes;
    TMainForm form;
    form.show();
    const QString mine = outDir() + "/mine.backup";
    {
        QFile f(mine);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(1234, 'd'));
    }
    const QString link = outDir() + "/link.backup", pipe = outDir() + "/pipe.backup";
    ASSERT_TRUE(QFile::link(mine, link));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString theirs = outDir() + "/theirs.backup";
    {
        QFile f(theirs);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("planted");
    }
    const QString shared = outDir() + "/shared";
    ASSERT_TRUE(QDir().mkpath(shared));
    ASSERT_TRUE(QFile::copy(mine, shared + "/in-shared.backup"));
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 0777), 0);
    const struct {
        const char* what;
        QString file;
        const char* reason;
        bool needsRoot;
        const char* picture;
    } cases[] = {
        {"a link", link, "シンボリックリンク", false, "restore-refused-link"},
        {"a named pipe", pipe, "普通のファイルではありません", false, "restore-refused-pipe"},
        {"another account's file", theirs, "別のアカウントのファイル", true,
         "restore-refused-theirs"},
        {"in a folder others may write", shared + "/in-shared.backup", "他のアカウントも書き込める",
         false, "restore-refused-folder"},
    };
    if (geteuid() == 0) {
        ASSERT_EQ(::chown(QFile::encodeName(theirs).constData(), 65534, 65534), 0);
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsRoot && geteuid() != 0) continue;
        const size_t before = boxes.Count();
        fileAnswers = {c.file};
        EXPECT_TRUE(Press(form.BitBtnDBRestore));
        ASSERT_EQ(boxes.Count(), before + 1);
        EXPECT_EQ(boxes.Last().icon, MsgIcon::Error);
        EXPECT_TRUE(boxes.Last().text.contains("「" + c.file + "」はリストアできません"))
            << boxes.Last().text.toStdString();
        EXPECT_TRUE(boxes.Last().text.contains(c.reason)) << boxes.Last().text.toStdString();
        GrabBox(&form, boxes.Last(), c.picture);
    }
    QCoreApplication::processEvents();
    EXPECT_TRUE(toolCalls().isEmpty());
    // The carer's own: the question says which file, of when and how large.
    fileAnswers = {mine};
    boxes.QueueAnswer(MsgResult::No);
    const size_t asked = boxes.Count();
    EXPECT_TRUE(Press(form.BitBtnDBRestore));
    ASSERT_TRUE(WaitFor([&] { return boxes.Count() == asked + 1; }));
    const QString question = boxes.Last().text;
    GrabBox(&form, boxes.Last(), "restore-question");
    EXPECT_TRUE(question.contains("ファイル: " + mine)) << question.toStdString();
    EXPECT_TRUE(question.contains("サイズ: 1,234 バイト")) << question.toStdString();
    EXPECT_TRUE(question.contains("日時: " +
                                  QFileInfo(mine).lastModified().toString("yyyy/MM/dd HH:mm:ss")))
        << question.toStdString();
    EXPECT_EQ(form.findChild<TDlgRestorePass*>(), nullptr);
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 0700), 0);
}

// A dump of the carer's own that another account may write could be rewritten after the question
// showed it (a family name changed in the live data by the restore): refused like a dump in an
// unsafe folder, with the reason, before anything is asked or run.
TEST_F(MainFormTool, ADumpAnotherAccountMayWriteIsRefusedBeforeTheQuestion) {
    setUpRestore();
    platform::ScopedMessageBoxRecorder boxes;
    TMainForm form;
    form.show();
    const struct {
        const char* what;
        const char* reason;
        bool needsRoot;
        void (*make)(const QByteArray& path);
    } cases[] = {
        {"writable by every account", "他のアカウントも書き込める", false,
         [](const QByteArray& p) { ASSERT_EQ(::chmod(p.constData(), 0666), 0); }},
        {"an ACL entry for another account", "アクセス制御リスト", false,
         [](const QByteArray& p) {
             ASSERT_EQ(std::system(("setfacl -m u:nobody:rw '" + p + "'").constData()), 0);
         }},
        {"the group's write with another account in the group", "グループ「nogroup」", true,
         [](const QByteArray& p) {
             ASSERT_EQ(::chown(p.constData(), geteuid(), 65534), 0);
             ASSERT_EQ(::chmod(p.constData(), 0660), 0);
         }},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsRoot && geteuid() != 0) continue;
        const QString dump = outDir() + "/open" + QString::number(++n) + ".backup";
        {
            QFile f(dump);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("dump");
        }
        c.make(QFile::encodeName(dump));
        const size_t before = boxes.Count();
        fileAnswers = {dump};
        EXPECT_TRUE(Press(form.BitBtnDBRestore));
        ASSERT_EQ(boxes.Count(), before + 1) << "nothing asked before";
        EXPECT_EQ(boxes.Last().icon, MsgIcon::Error);
        EXPECT_TRUE(boxes.Last().text.contains("「" + dump + "」はリストアできません"))
            << boxes.Last().text.toStdString();
        EXPECT_TRUE(boxes.Last().text.contains(c.reason)) << boxes.Last().text.toStdString();
        EXPECT_TRUE(boxes.Last().text.contains("chmod 600")) << boxes.Last().text.toStdString();
        EXPECT_EQ(form.findChild<TDlgRestorePass*>(), nullptr);
    }
    QCoreApplication::processEvents();
    EXPECT_TRUE(toolCalls().isEmpty());
    EXPECT_TRUE(form.Log.empty());
}

TEST_F(MainFormTool, RestoreNeedsTheCodeRunsTheChosenFileAndIsLogged) {
    setUpRestore();
    platform::ScopedMessageBoxRecorder boxes;
    TMainForm form;
    form.show();
    AnswerAccessCode(&form, "dorlune");
    fileAnswers = {outDir() + "/my file.backup"};
    // The restore itself held until it has been looked at.
    const QString go = path("go");
    setenv("FAKE_GO", go.toUtf8().constData(), 1);
    EXPECT_TRUE(Press(form.BitBtnDBRestore));
    ASSERT_EQ(dialogKinds.size(), 1u);
    EXPECT_EQ(dialogKinds[0], platform::FileDialogKind::Open);
    ASSERT_TRUE(WaitFor([&] { return toolCalls().size() == 1; }));
    EXPECT_TRUE(form.Progress->isVisible());
    EXPECT_EQ(form.Progress->PanelState->text(), "リストア中...");
    EXPECT_FALSE(form.Progress->BitBtnStop->isVisible()) << "a restore runs to its end";
    QFile(go).open(QIODevice::WriteOnly);
    unsetenv("FAKE_GO");
    ASSERT_TRUE(WaitFor([&] { return boxes.Count() == 2; }));
    EXPECT_EQ(boxes.Last().text, "正常に終了しました。");
    EXPECT_EQ(toolCalls(), QStringList{"pg_restore"});
    EXPECT_EQ(WithoutServer(toolArgs()),
              QStringList({"-c", "--if-exists", "-1", "--no-owner", "-w"}));
    EXPECT_EQ(toolInput(), "dump") << "the chosen file on the tool's standard input";
    EXPECT_EQ(ServerOf(toolArgs())["dbname"], "velmora");
    EXPECT_EQ(ServerOf(toolArgs())["user"], "velmora");
    EXPECT_EQ(lines("cwd"), QStringList{outDir()});

    setenv("FAKE_EXIT", "2", 1);
    AnswerAccessCode(&form, "dorlune");
    fileAnswers = {outDir() + "/my file.backup"};
    EXPECT_TRUE(Press(form.BitBtnDBRestore));
    ASSERT_TRUE(WaitFor([&] { return boxes.Count() == 4; }));
    EXPECT_EQ(boxes.Last().text,
              "リストアに失敗しました。\n\nCode 2\n\nデータベースはリストアを始める前のままです。"
              "理由を確かめて直してから、もう一度リストアしてください。");
    ASSERT_EQ(form.Log.size(), 2u) << "restores are logged as backups are";
    EXPECT_NE(form.Log[0].find(",成功,リストア,"), std::string::npos) << form.Log[0];
    EXPECT_NE(form.Log[1].find(",失敗,リストア,"), std::string::npos) << form.Log[1];
    EXPECT_NE(logText().find(platform::ToCp932(",失敗,リストア,")), std::string::npos);
}

// The file restored is the one checked and shown in the question, held open since: a file
// put under its name afterwards (before the code is typed) is never what the tool reads.
TEST_F(MainFormTool, AFileSwappedInAfterTheCheckIsNeverRestored) {
    setUpRestore();
    platform::ScopedMessageBoxRecorder boxes;
    TMainForm form;
    form.show();
    const QString mine = outDir() + "/mine.backup", planted = outDir() + "/planted.backup";
    for (const auto& [file, bytes] : {std::pair{mine, QByteArray("the carer's dump")},
                                      std::pair{planted, QByteArray("planted dump")}}) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Swapped once the question is answered, while the code is asked.
    WhenShown(&form, "DlgRestorePass", [&](QWidget*) {
        ASSERT_EQ(
            ::rename(QFile::encodeName(planted).constData(), QFile::encodeName(mine).constData()),
            0);
    });
    AnswerAccessCode(&form, "dorlune");
    fileAnswers = {mine};
    EXPECT_TRUE(Press(form.BitBtnDBRestore));
    ASSERT_TRUE(WaitFor([&] { return boxes.Count() == 2; }));
    EXPECT_EQ(boxes.Last().text, "正常に終了しました。");
    ASSERT_EQ(toolCalls(), QStringList{"pg_restore"});
    EXPECT_FALSE(QFile::exists(planted)) << "the swap happened before the tool ran";
    EXPECT_EQ(toolInput(), "the carer's dump");
    EXPECT_FALSE(toolArgs().join(' ').contains("backup")) << "the tool is given no file name";
}

// A tool that fails says why: its own error lines (not the statement it quotes), in the message
// and in the log, in Japanese with the tool's own words beneath; the history tells a restore
// from a backup.
TEST_F(MainFormTool, AFailedToolsReasonIsShownAndLogged) {
    setUpRestore();
    platform::ScopedMessageBoxRecorder boxes;
    platform::ScopedFakeClock clock(0, QDateTime(QDate(2024, 4, 1), QTime(9, 0, 0)));
    TMainForm form;
    form.show();
    const struct {
        const char* what;
        bool restore;
        const char* errors;
        const char* reason;
    } cases[] = {
        {"restore", true,
         "pg_restore: error: could not execute query: ERROR:  must be owner of table mst_user\n"
         "Command was: DROP TABLE IF EXISTS public.mst_user;\n\n",
         "データベースを扱う権限がありません。（pg_restore の表示: pg_restore: error: could not "
         "execute query: ERROR: must be owner of table mst_user）"},
        {"backup", false,
         "pg_dump: error: query failed: ERROR:  permission denied for table kept_back\n"
         "pg_dump: detail: Query was: LOCK TABLE public.kept_back IN ACCESS SHARE MODE\n",
         "データベースかファイルを扱う権限がありません。（pg_dump の表示: pg_dump: error: query "
         "failed: ERROR: permission denied for table kept_back / pg_dump: detail: Query was: "
         "LOCK TABLE public.kept_back IN ACCESS SHARE MODE）"},
        {"text the log cannot hold", true, "pg_restore: error: \xF0\x9F\x98\x80 é\n",
         "ツールがエラーを報告しました。（pg_restore の表示: pg_restore: error: 〓 〓）"},
    };
    setenv("FAKE_EXIT", "1", 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        setenv("FAKE_STDERR", c.errors, 1);
        const size_t before = boxes.Count();
        if (c.restore) AnswerAccessCode(&form, "dorlune");
        fileAnswers = {outDir() + "/a.backup"};
        EXPECT_TRUE(Press(c.restore ? form.BitBtnDBRestore : form.BitBtnDBDump));
        ASSERT_TRUE(WaitFor([&] { return boxes.Count() == before + 2; }));
        const QString head = c.restore ? QStringLiteral("リストアに失敗しました。")
                                       : QStringLiteral("バックアップに失敗しました。");
        // A failed restore says what to do beneath its reason.
        const QString after = c.restore
                                  ? QStringLiteral(
                                        "\n\nデータベースはリストアを始める前のままです。"
                                        "理由を確かめて直してから、もう一度リストアしてください。")
                                  : QString();
        EXPECT_EQ(boxes.Last().text, head + QStringLiteral("\n\nCode 1\n\n") + c.reason + after);
        EXPECT_EQ(boxes.Last().icon, MsgIcon::Error);
        const std::string line =
            platform::ToCommaText({"2024/04/01 09:00:00", "0", "失敗",
                                   c.restore ? "リストア" : "バックアップ", c.reason});
        ASSERT_FALSE(form.Log.empty());
        EXPECT_EQ(form.Log.back(), line);
        EXPECT_NE(logText().find(platform::ToCp932(line) + "\r\n"), std::string::npos);
    }
    // The history window: the kind beside the result, the reason at hand.
    bool shown = false;
    WhenShown(&form, "DlgDumpLog", [&](QWidget* shownLog) {
        auto* d = qobject_cast<TDlgDumpLog*>(shownLog);
        ASSERT_NE(d, nullptr);
        ASSERT_EQ(d->ListDumpLog->rowCount(), 3);
        EXPECT_EQ(d->ListDumpLog->item(0, 2)->text(), "リストア 失敗");
        EXPECT_EQ(d->ListDumpLog->item(1, 2)->text(), "失敗");
        EXPECT_EQ(d->ListDumpLog->item(0, 2)->toolTip(), cases[0].reason);
        shown = true;
        EXPECT_TRUE(Press(d->BitBtnClose));
    });
    EXPECT_TRUE(Press(form.BitBtnLog));
    EXPECT_TRUE(shown);
}

TEST_F(MainFormTool, MissingSetUpIsReportedAndNothingStarts) {
    platform::ScopedMessageBoxRecorder boxes;
    TMainForm form;
    form.show();
    // Restores need the superuser role and the access code of the installation.
    EXPECT_TRUE(Press(form.BitBtnDBRestore));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, "リストアの設定がされていません。");
    EXPECT_TRUE(dialogKinds.empty());
    // A code's hash stating a cost above the installation's is never computed: not set up.
    const std::string ours = AccessCodeHash();
    setSetting("RestoreCodeHash",
               "$argon2id$v=19$m=4194304,t=4000,p=1" + ours.substr(ours.find("p=1$") + 3));
    EXPECT_TRUE(Press(form.BitBtnDBRestore));
    ASSERT_EQ(boxes.Count(), 2u);
    EXPECT_EQ(boxes.Last().text, "リストアの設定がされていません。");
    EXPECT_TRUE(dialogKinds.empty()) << "no code is asked for";
    setSetting("RestoreCodeHash", "");

    // A registered installation that cannot be found.
    setRegistry("SOFTWARE\\PostgreSQL\\Installations\\{TEST-1}", "Base Directory", "");
    fileAnswers = {outDir() + "/a.backup"};
    EXPECT_TRUE(Press(form.BitBtnDBDump));
    ASSERT_EQ(boxes.Count(), 4u);
    EXPECT_EQ(boxes.Last().text, "レジストリオープンに失敗しました。");
    EXPECT_EQ(boxes.Last().icon, MsgIcon::Error);
    EXPECT_FALSE(form.Worker.IsRunning());
    EXPECT_FALSE(form.Progress->isVisible());
}

TEST_F(MainFormTool, ToolThatCannotStartIsAFailure) {
    platform::ScopedMessageBoxRecorder boxes;
    platform::ScopedFakeClock clock;
    registerPg(path("nowhere"));
    TMainForm form;
    form.show();
    fileAnswers = {outDir() + "/a.backup"};
    EXPECT_TRUE(Press(form.BitBtnDBDump));
    ASSERT_TRUE(WaitFor([&] { return boxes.Count() == 2; }));
    EXPECT_TRUE(boxes.Last().text.startsWith(
        QStringLiteral("バックアップに失敗しました。\n\nCode -1\n\npg_dump を起動できません")))
        << boxes.Last().text.toStdString();
    EXPECT_FALSE(form.Progress->isVisible());
    ASSERT_EQ(form.Log.size(), 1u);
    const std::vector<std::string> fields = platform::FromCommaText(form.Log[0]);
    ASSERT_EQ(fields.size(), 5u) << form.Log[0];
    EXPECT_EQ(std::vector<std::string>(fields.begin(), fields.begin() + 4),
              (std::vector<std::string>{"2024/04/01 09:00:00", "0", "失敗", "バックアップ"}));
    EXPECT_EQ(fields[4].rfind("pg_dump を起動できません", 0), 0u) << fields[4];
    EXPECT_EQ(outFiles(), QStringList());
}

TEST_F(MainFormTool, SecondStartWaitsForTheFirstAndEachOutcomeIsHandledOnce) {
    platform::ScopedMessageBoxRecorder boxes;
    const QString go = path("go");
    setenv("FAKE_GO", go.toUtf8().constData(), 1);
    TMainForm form;
    form.show();
    fileAnswers = {outDir() + "/first.backup"};
    EXPECT_TRUE(Press(form.BitBtnDBDump));
    ASSERT_TRUE(WaitFor([&] { return toolCalls().size() == 1; }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(form.Worker.IsRunning());
    EXPECT_EQ(boxes.Count(), 1u);

    // The first tool ends while the second start asks for its file (before, its outcome would
    // simply come first); the second start waits for it and handles its outcome before the
    // second tool starts.
    fileAnswers = {outDir() + "/second.backup"};
    whenAnswered = [&] { QFile(go).open(QIODevice::WriteOnly); };
    EXPECT_TRUE(Press(form.BitBtnDBDump));
    ASSERT_EQ(boxes.Count(), 3u);
    EXPECT_EQ(boxes.Boxes()[2].text, "正常に終了しました。");
    EXPECT_EQ(form.Log.size(), 1u);
    EXPECT_TRUE(form.Progress->isVisible()) << "shown again for the second tool";

    ASSERT_TRUE(WaitFor([&] { return boxes.Count() >= 4; }));
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(boxes.Count(), 4u) << "the first outcome's own message is ignored";
    EXPECT_EQ(form.Log.size(), 2u);
    EXPECT_EQ(toolCalls().size(), 2);
    EXPECT_TRUE(IsTempFor(toolOutput(), outDir() + "/second.backup"));
    EXPECT_EQ(outFiles(), (QStringList{"first.backup", "second.backup"}));
}

TEST_F(MainFormTool, ClosingWhileAToolRunsStillLogsItsBackup) {
    platform::ScopedMessageBoxRecorder boxes;
    const QString go = path("go");
    setenv("FAKE_GO", go.toUtf8().constData(), 1);
    {
        TMainForm form;
        form.show();
        fileAnswers = {outDir() + "/a.backup"};
        EXPECT_TRUE(Press(form.BitBtnDBDump));
        ASSERT_TRUE(WaitFor([&] { return toolCalls().size() == 1; }));
        QFile(go).open(QIODevice::WriteOnly);
        EXPECT_TRUE(Press(form.BitBtnExit));
    }  // destroyed without the event loop seeing the outcome
    EXPECT_EQ(boxes.Last().text, "正常に終了しました。");
    EXPECT_NE(logText().find(platform::ToCp932("成功")), std::string::npos);
    EXPECT_EQ(TMainForm().Log.size(), 1u) << "the next start reads it back";
}

// The save and open dialogs start in the documents folder (the home folder when there is none),
// as the README says, wherever the tool was started; then in the folder last chosen.
TEST_F(MainFormTool, TheDialogsStartInTheDocumentsFolder) {
    const QByteArray oldHome = qgetenv("HOME"), oldConfig = qgetenv("XDG_CONFIG_HOME");
    const QString home = path("home");
    ASSERT_TRUE(QDir().mkpath(home + "/Documents"));
    qputenv("HOME", home.toUtf8());
    qputenv("XDG_CONFIG_HOME", (home + "/.config").toUtf8());
    platform::ScopedMessageBoxRecorder boxes;
    platform::ScopedFakeClock clock(0, QDateTime(QDate(2024, 4, 1), QTime(9, 0, 0)));
    {
        TMainForm form;
        form.show();
        EXPECT_TRUE(Press(form.BitBtnDBDump));
        ASSERT_EQ(dialogDirs.size(), 1u);
        EXPECT_EQ(dialogDirs[0], home + "/Documents/ZENT20240401090000.backup");
        setUpRestore();
        AnswerAccessCode(&form, "dorlune");
        EXPECT_TRUE(Press(form.BitBtnDBRestore));
        ASSERT_EQ(dialogDirs.size(), 2u);
        EXPECT_EQ(dialogDirs[1], home + "/Documents");
        // Once a folder was chosen, the next dialog opens there.
        fileAnswers = {outDir() + "/a.backup"};
        EXPECT_TRUE(Press(form.BitBtnDBDump));
        ASSERT_TRUE(WaitFor([&] { return boxes.Last().text == "正常に終了しました。"; }));
        EXPECT_TRUE(Press(form.BitBtnDBDump));
        ASSERT_EQ(dialogDirs.size(), 4u);
        EXPECT_EQ(dialogDirs[3], outDir() + "/ZENT20240401090000.backup");
    }
    // Across restarts: the folder last chosen, for the restore's dialog as the backup's.
    {
        TMainForm form;
        form.show();
        EXPECT_TRUE(Press(form.BitBtnDBRestore));
        ASSERT_EQ(dialogDirs.size(), 5u);
        EXPECT_EQ(dialogDirs[4], outDir());
    }
    // Unless it is gone: the documents folder again, else the home folder.
    ASSERT_TRUE(
        platform::Registry::Write(kDialogKey, "LastFolder", (home + "/gone").toStdString()));
    ASSERT_TRUE(QDir(home + "/Documents").removeRecursively());
    {
        TMainForm form;
        form.show();
        EXPECT_TRUE(Press(form.BitBtnDBDump));
        ASSERT_EQ(dialogDirs.size(), 6u);
        EXPECT_EQ(dialogDirs[5], home + "/ZENT20240401090000.backup");
    }
    qputenv("HOME", oldHome);
    if (oldConfig.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", oldConfig);
}

// Another writer in the folder swaps the dump's temporary file for a link to a file of its own
// choosing while the dump runs: the dump goes through the descriptor ZENTBackup opened, so the
// link's target is never written, and the dump is whole under its name or not there.
TEST_F(MainFormTool, ALinkPutInPlaceOfTheDumpsFileGetsNothing) {
    platform::ScopedMessageBoxRecorder boxes;
    const QString go = path("go");
    setenv("FAKE_GO", go.toUtf8().constData(), 1);
    const QString target = path("theirs");
    {
        QFile t(target);
        ASSERT_TRUE(t.open(QIODevice::WriteOnly));
        t.write("theirs");
    }
    TMainForm form;
    form.show();
    const QString dump = outDir() + "/ZENT20260101090000.backup";
    fileAnswers = {dump};
    EXPECT_TRUE(Press(form.BitBtnDBDump));
    ASSERT_TRUE(WaitFor([&] { return toolCalls().size() == 1; }));
    const QStringList temps = outFiles();
    ASSERT_EQ(temps.size(), 1);
    const QString temp = outDir() + "/" + temps[0];
    ASSERT_TRUE(QFile::remove(temp));
    ASSERT_TRUE(QFile::link(target, temp));
    QFile(go).open(QIODevice::WriteOnly);
    ASSERT_TRUE(WaitFor([&] { return boxes.Count() == 2; }));

    QFile t(target);
    ASSERT_TRUE(t.open(QIODevice::ReadOnly));
    EXPECT_EQ(t.readAll(), "theirs") << "the link's target was written";
    EXPECT_FALSE(QFileInfo(dump).isSymLink()) << "the link was renamed into place";
    if (QFileInfo::exists(dump)) {
        QFile d(dump);
        ASSERT_TRUE(d.open(QIODevice::ReadOnly));
        EXPECT_EQ(d.readAll(), "dump of " + toolArgs().join(' ').toUtf8() + "\n");
        EXPECT_EQ(boxes.Last().text, "正常に終了しました。");
    } else {
        EXPECT_TRUE(boxes.Last().text.startsWith("バックアップに失敗しました。"))
            << boxes.Last().text.toStdString();
        EXPECT_NE(logText().find(platform::ToCp932("失敗")), std::string::npos);
    }
}

// A folder that others may write (and is not sticky) could take the dump from under ZENTBackup:
// it is refused by name as it is chosen, before the start question; a sticky one (as /tmp) is
// not.
TEST_F(MainFormTool, AFolderOthersMayWriteIsRefusedByName) {
    platform::ScopedMessageBoxRecorder boxes;
    TMainForm form;
    form.show();
    const QByteArray out = QFile::encodeName(outDir());
    for (const mode_t mode : {0777, 0770, 0733}) {
        SCOPED_TRACE(mode);
        // The group's write counts when another account is in the group (nogroup is the primary
        // group of nobody); a group of the account's own alone is the account's own.
        if (mode == 0770) {
            if (geteuid() != 0) continue;
            ASSERT_EQ(::chown(out.constData(), geteuid(), 65534), 0);
        }
        ASSERT_EQ(::chmod(out.constData(), mode), 0);
        fileAnswers = {outDir() + "/ZENT20260101090000.backup"};
        const size_t before = boxes.Count();
        EXPECT_TRUE(Press(form.BitBtnDBDump));
        ASSERT_EQ(boxes.Count(), before + 1) << "nothing asked before";
        EXPECT_EQ(boxes.Last().icon, MsgIcon::Error);
        EXPECT_TRUE(boxes.Last().text.contains("「" + outDir() + "」"))
            << boxes.Last().text.toStdString();
        EXPECT_TRUE(boxes.Last().text.contains("他のアカウントも書き込める"));
        EXPECT_FALSE(form.Progress->isVisible());
        EXPECT_TRUE(toolCalls().isEmpty());
        EXPECT_TRUE(outFiles().isEmpty());
        EXPECT_TRUE(form.Log.empty());
    }
    ASSERT_EQ(::chown(out.constData(), geteuid(), getegid()), 0);
    ASSERT_EQ(::chmod(out.constData(), 01777), 0);
    fileAnswers = {outDir() + "/ZENT20260101090000.backup"};
    EXPECT_TRUE(Press(form.BitBtnDBDump));
    ASSERT_TRUE(WaitFor([&] { return boxes.Last().text == "正常に終了しました。"; }));
    EXPECT_EQ(outFiles(), QStringList{"ZENT20260101090000.backup"});
    ::chmod(out.constData(), 0700);
}

// With its translations in (as its start-up puts them), the tool's dialogs read Japanese: the file
// dialog of a backup and a question as the tool asks it.
TEST_F(MainFormTool, ItsDialogsHaveNoEnglishText) {
    ASSERT_TRUE(platform::InstallJapanese());
    TMainForm form;
    form.show();
    platform::SetFileDialogHandler({});  // the real dialog and boxes
    platform::SetMessageBoxHandler({});
    int shown = 0;
    QStringList english = solvane::test::EnglishTextsOfModal(
        [&form] { EXPECT_TRUE(Press(form.BitBtnDBDump)); }, [&shown](QWidget*) { ++shown; });
    EXPECT_EQ(shown, 1) << "the save dialog, cancelled";
    EXPECT_TRUE(english.isEmpty()) << english.join(" | ").toStdString();
    english = solvane::test::EnglishTextsOfModal([&form] {
        platform::ShowMessageBox(
            &form, QStringLiteral("データベースのリストアを開始します。よろしいですか？"),
            platform::ApplicationTitle(), MsgIcon::Question, platform::MsgButtons::YesNo);
    });
    EXPECT_TRUE(english.isEmpty()) << english.join(" | ").toStdString();
    QCoreApplication::processEvents();
    EXPECT_TRUE(toolCalls().isEmpty());
}

// In a shared sticky folder another account may take the next dump names first: a backup never
// fails for that. The name offered is a free one, a time-stamped name taken is given up for the
// next free time, also when it is taken while the dump runs; a name of one's own choosing that
// another account holds is refused at once, naming the holder, before the start question.
TEST_F(MainFormTool, NamesAnotherAccountTookNeverFailABackup) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another account";
    constexpr uid_t kOther = 65534;
    platform::ScopedMessageBoxRecorder boxes;
    platform::ScopedFakeClock clock(0, QDateTime(QDate(2026, 1, 1), QTime(9, 0, 0)));
    const QByteArray out = QFile::encodeName(outDir());
    ASSERT_EQ(::chmod(out.constData(), 01777), 0);
    auto theirs = [&](const QString& name) {
        QFile f(outDir() + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("theirs");
        f.close();
        ASSERT_EQ(::chown(QFile::encodeName(f.fileName()).constData(), kOther, kOther), 0);
    };
    auto holds = [&](const QString& name) {
        QFile f(outDir() + "/" + name);
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    };
    for (const char* name : {"ZENT20260101090000.backup", "ZENT20260101090001.backup",
                             "ZENT20260101090002.backup", "mine.backup"})
        theirs(name);
    TMainForm form;
    form.show();

    // The name chosen was held: the next free number after its time (never a later time, which
    // a later backup would take), and the carer is told the name written.
    fileAnswers = {outDir() + "/ZENT20260101090000.backup"};
    EXPECT_TRUE(Press(form.BitBtnDBDump));
    ASSERT_TRUE(WaitFor([&] { return boxes.Count() == 2; }));
    EXPECT_TRUE(boxes.Last().text.startsWith("正常に終了しました。"));
    EXPECT_TRUE(
        boxes.Last().text.contains("「" + outDir() + "/ZENT20260101090000-2.backup」に保存"))
        << boxes.Last().text.toStdString();
    EXPECT_TRUE(holds("ZENT20260101090000-2.backup").startsWith("dump of"));
    for (const char* name :
         {"ZENT20260101090000.backup", "ZENT20260101090001.backup", "ZENT20260101090002.backup"})
        EXPECT_EQ(holds(name), "theirs") << name;

    // Taken while the dump runs: the next free one still, and told.
    const QString go = path("go");
    setenv("FAKE_GO", go.toUtf8().constData(), 1);
    fileAnswers = {outDir() + "/ZENT20260101090000-3.backup"};
    EXPECT_TRUE(Press(form.BitBtnDBDump));
    EXPECT_TRUE(dialogDirs.back().endsWith("/ZENT20260101090000-3.backup"))
        << "the name offered is free: " << dialogDirs.back().toStdString();
    ASSERT_TRUE(WaitFor([&] { return toolCalls().size() == 2; }));
    theirs("ZENT20260101090000-3.backup");
    QFile(go).open(QIODevice::WriteOnly);
    ASSERT_TRUE(WaitFor([&] { return boxes.Count() == 4; }));
    unsetenv("FAKE_GO");
    EXPECT_TRUE(
        boxes.Last().text.contains("「" + outDir() + "/ZENT20260101090000-4.backup」に保存"))
        << boxes.Last().text.toStdString();
    EXPECT_EQ(holds("ZENT20260101090000-3.backup"), "theirs");
    EXPECT_TRUE(holds("ZENT20260101090000-4.backup").startsWith("dump of"));

    // A name of one's own: refused at once, by the holder's name; nothing asked or started.
    fileAnswers = {outDir() + "/mine.backup"};
    EXPECT_TRUE(Press(form.BitBtnDBDump));
    ASSERT_EQ(boxes.Count(), 5u);
    EXPECT_EQ(boxes.Last().icon, MsgIcon::Error);
    EXPECT_TRUE(boxes.Last().text.contains("「" + outDir() + "/mine.backup」"))
        << boxes.Last().text.toStdString();
    EXPECT_TRUE(boxes.Last().text.contains("別のアカウント「nobody」"))
        << boxes.Last().text.toStdString();
    EXPECT_EQ(toolCalls().size(), 2);
    EXPECT_EQ(holds("mine.backup"), "theirs");
    ASSERT_EQ(::chmod(out.constData(), 0700), 0);
}

// Forty backups within one second, another account taking each name offered while its dump
// runs: every dump is whole under a name of its own, and none replaced another.
TEST_F(MainFormTool, FortyBackupsWithAnotherAccountTakingNamesAreAllKept) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another account";
    constexpr uid_t kOther = 65534;
    constexpr int kBackups = 40;
    platform::ScopedMessageBoxRecorder boxes;
    platform::ScopedFakeClock clock(0, QDateTime(QDate(2026, 1, 1), QTime(9, 0, 0)));
    const QByteArray out = QFile::encodeName(outDir());
    ASSERT_EQ(::chmod(out.constData(), 01777), 0);
    const QString go = path("go");
    setenv("FAKE_GO", go.toUtf8().constData(), 1);
    // The carer takes the name offered, in the folder of the test.
    QString offered;
    platform::SetFileDialogHandler(
        [&](platform::FileDialogKind, const QString&, const QString& dir, const QString&) {
            offered = outDir() + "/" + QFileInfo(dir).fileName();
            return offered;
        });
    TMainForm form;
    form.show();
    for (int i = 0; i < kBackups; ++i) {
        SCOPED_TRACE(i);
        QFile::remove(go);
        EXPECT_TRUE(Press(form.BitBtnDBDump));
        ASSERT_TRUE(WaitFor([&] { return toolCalls().size() == i + 1; }));
        QFile f(offered);
        ASSERT_TRUE(f.open(QIODevice::NewOnly | QIODevice::WriteOnly)) << offered.toStdString();
        f.write("theirs");
        f.close();
        ASSERT_EQ(::chown(QFile::encodeName(offered).constData(), kOther, kOther), 0);
        QFile(go).open(QIODevice::WriteOnly);
        ASSERT_TRUE(WaitFor([&] { return boxes.Count() == 2u * (i + 1); }));
        EXPECT_TRUE(boxes.Last().text.startsWith("正常に終了しました。"))
            << boxes.Last().text.toStdString();
    }
    unsetenv("FAKE_GO");
    int ours = 0, theirs = 0;
    for (const QFileInfo& e : QDir(outDir()).entryInfoList({"ZENT*.backup"}, QDir::Files)) {
        QFile f(e.filePath());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        if (e.ownerId() == kOther) {
            EXPECT_EQ(bytes, "theirs") << e.fileName().toStdString();
            ++theirs;
        } else {
            EXPECT_EQ(bytes, "dump of " + toolArgs().join(' ').toUtf8() + "\n")
                << e.fileName().toStdString();
            ++ours;
        }
    }
    EXPECT_EQ(ours, kBackups) << "a dump replaced another";
    EXPECT_EQ(theirs, kBackups);
    ASSERT_EQ(::chmod(out.constData(), 0700), 0);
}

}  // namespace backuptest
