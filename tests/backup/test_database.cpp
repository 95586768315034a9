// Dumps and restores against the real server of the test run.
#include <signal.h>
#include <sys/stat.h>

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <map>
#include <memory>

#include "ToolFixture.h"
#include "backup/_dlgrestorepass.h"
#include "manager/tablet/Tabletfile.h"
#include "tests/support/OtherAccounts.h"
#include "tests/support/PersonInput.h"
#include "tests/support/TestDb.h"

using namespace backup;
using platform::MsgResult;
using solvane::test::ExecState;
using solvane::test::FreshDatabase;
using solvane::test::QueryScalar;

namespace backuptest {

using solvane::test::Press;

class BackupDatabase : public ToolFixture {
protected:
    void SetUp() override {
        ToolFixture::SetUp();
        // The real programs: no installer key, so the installed ones.
        QFile::remove(registry_);
        QFile f(registry_);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }

    // Points the tool at db and makes restores possible.
    void useDatabase(const FreshDatabase& db) {
        setSetting("Database", db.name());
        setSetting("ApplicationRole", db.appUser());
        setSetting("RestoreCodeHash", AccessCodeHash());
    }

    static std::string Scalar(const FreshDatabase& db, const std::string& sql) {
        std::unique_ptr<PGconn, void (*)(PGconn*)> c(db.adminConnect(), PQfinish);
        return QueryScalar(c.get(), sql);
    }

    static std::string AppExec(const FreshDatabase& db, const std::string& sql) {
        std::unique_ptr<PGconn, void (*)(PGconn*)> c(db.appConnect(), PQfinish);
        return ExecState(c.get(), sql);
    }

    // md5 over the ordered rows of every table of the schema.
    static std::map<std::string, std::string> Checksums(const FreshDatabase& db) {
        std::unique_ptr<PGconn, void (*)(PGconn*)> c(db.adminConnect(), PQfinish);
        std::map<std::string, std::string> sums;
        PGresult* r = PQexec(c.get(),
                             "SELECT tablename FROM pg_tables WHERE schemaname = 'public' "
                             "ORDER BY tablename");
        for (int i = 0; i < PQntuples(r); ++i) {
            const std::string t = PQgetvalue(r, i, 0);
            sums[t] = QueryScalar(c.get(),
                                  "SELECT count(*) || ':' || md5(coalesce(string_agg(x::text, "
                                  "E'\\n' ORDER BY x::text), '')) FROM public." +
                                      t + " x");
        }
        PQclear(r);
        return sums;
    }

    void restore(TMainForm& form, platform::ScopedMessageBoxRecorder& boxes, const QString& file) {
        const size_t before = boxes.Count();
        AnswerAccessCode(&form, "dorlune");
        fileAnswers = {file};
        EXPECT_TRUE(Press(form.BitBtnDBRestore));
        ASSERT_TRUE(WaitFor([&] { return boxes.Count() == before + 2; }));
    }

    // Runs one backup through the window; the name of the chosen file.
    void dump(TMainForm& form, platform::ScopedMessageBoxRecorder& boxes, const QString& file) {
        const size_t before = boxes.Count();
        fileAnswers = {file};
        EXPECT_TRUE(Press(form.BitBtnDBDump));
        ASSERT_TRUE(WaitFor([&] { return boxes.Count() == before + 2; }));
    }
};

TEST_F(BackupDatabase, DumpThenRestoreBringsTheRowsBack) {
    SOLVANE_REQUIRE_PG_OR_SKIP();
    FreshDatabase source("backup_src");
    ASSERT_TRUE(
        source.exec("INSERT INTO mst_Institution (InstitutionID, Name) VALUES (4242, '北の家')"));
    useDatabase(source);
    platform::ScopedMessageBoxRecorder boxes;
    TMainForm form;
    form.show();

    dump(form, boxes, outDir() + "/nightly dump.backup");
    ASSERT_EQ(boxes.Last().text, "正常に終了しました。");
    const QFileInfo file(outDir() + "/nightly dump.backup");
    ASSERT_TRUE(file.exists());
    EXPECT_GT(file.size(), 0);
    struct stat st {};
    ASSERT_EQ(::stat(file.absoluteFilePath().toLocal8Bit().constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "a dump holds the whole database";
    ASSERT_EQ(form.Log.size(), 1u);
    EXPECT_NE(form.Log[0].find(",成功"), std::string::npos);
    EXPECT_NE(logText().find(platform::ToCp932(",成功")), std::string::npos);

    // Into another database that has lost the row and gained another.
    FreshDatabase target("backup_dst");
    ASSERT_TRUE(
        target.exec("INSERT INTO mst_Institution (InstitutionID, Name) VALUES (777, 'stray')"));
    useDatabase(target);
    AnswerAccessCode(&form, "dorlune");
    fileAnswers = {file.absoluteFilePath()};
    EXPECT_TRUE(Press(form.BitBtnDBRestore));
    ASSERT_TRUE(WaitFor([&] { return boxes.Count() == 4; }));
    EXPECT_EQ(boxes.Last().text, "正常に終了しました。");
    EXPECT_EQ(Scalar(target, "SELECT Name FROM mst_Institution WHERE InstitutionID = 4242"),
              "北の家");
    EXPECT_EQ(Scalar(target, "SELECT count(*) FROM mst_Institution WHERE InstitutionID = 777"),
              "0");
    EXPECT_EQ(Scalar(target, "SELECT count(*) FROM mst_Training"),
              Scalar(source, "SELECT count(*) FROM mst_Training"));
    ASSERT_EQ(form.Log.size(), 2u) << "the restore is logged too";
    EXPECT_NE(form.Log[1].find(",成功,リストア,"), std::string::npos) << form.Log[1];
}

// Whose dump it is, before anything is asked: this installation's asks once; another
// installation's says so in the question and asks again, saying what it replaces, with いいえ
// as its default, which restores nothing; はい takes the dump's data and its identity, as said.
TEST_F(BackupDatabase, AnotherInstallationsDumpAsksTwiceAndTakesItsIdentityAsSaid) {
    SOLVANE_REQUIRE_PG_OR_SKIP();
    FreshDatabase other("backup_other");
    ASSERT_TRUE(other.exec(
        "UPDATE mst_Installation SET InstallationID = 'another-home', MadeAt = '20250102030405'"));
    ASSERT_TRUE(
        other.exec("INSERT INTO mst_Institution (InstitutionID, Name) VALUES (4343, '南の家')"));
    useDatabase(other);
    platform::ScopedMessageBoxRecorder boxes;
    TMainForm form;
    form.show();
    dump(form, boxes, outDir() + "/other.backup");
    ASSERT_EQ(boxes.Last().text, "正常に終了しました。");
    dump(form, boxes, outDir() + "/same.backup");

    FreshDatabase ours("backup_ours");
    const std::string ourId = Scalar(ours, "SELECT InstallationID FROM mst_Installation");
    ASSERT_NE(ourId, "another-home");
    useDatabase(ours);
    fileAnswers = {outDir() + "/other.backup"};
    size_t before = boxes.Count();
    EXPECT_TRUE(Press(form.BitBtnDBRestore));
    ASSERT_TRUE(WaitFor([&] { return boxes.Count() == before + 2; }))
        << "two questions, the second left at its default";
    const platform::RecordedMessageBox& first = boxes.Boxes()[before];
    EXPECT_TRUE(first.text.contains("インストール: 別のインストールのダンプです（施設: "))
        << first.text.toStdString();
    EXPECT_TRUE(first.text.contains("南の家")) << first.text.toStdString();
    EXPECT_TRUE(first.text.contains("2025/01/02 に設定されたインストール"))
        << first.text.toStdString();
    EXPECT_EQ(boxes.Last().defaultButton, platform::MsgDefault::Second);
    EXPECT_EQ(platform::DefaultAnswer(boxes.Last().buttons, boxes.Last().defaultButton),
              MsgResult::No);
    EXPECT_TRUE(boxes.Last().text.contains("インストールの識別もダンプのものになります"))
        << boxes.Last().text.toStdString();
    EXPECT_TRUE(boxes.Last().text.contains("タブレットファイルは取り込めなくなります"));
    EXPECT_EQ(form.findChild<TDlgRestorePass*>(), nullptr);
    EXPECT_EQ(Scalar(ours, "SELECT InstallationID FROM mst_Installation"), ourId);
    EXPECT_EQ(Scalar(ours, "SELECT count(*) FROM mst_Institution WHERE InstitutionID = 4343"), "0");

    // はい twice: the other's data and identity, as the second question said.
    boxes.QueueAnswer(MsgResult::Yes);
    boxes.QueueAnswer(MsgResult::Yes);
    AnswerAccessCode(&form, "dorlune");
    fileAnswers = {outDir() + "/other.backup"};
    before = boxes.Count();
    EXPECT_TRUE(Press(form.BitBtnDBRestore));
    ASSERT_TRUE(WaitFor([&] { return boxes.Count() == before + 3; }));
    EXPECT_EQ(boxes.Last().text, "正常に終了しました。");
    EXPECT_EQ(Scalar(ours, "SELECT InstallationID FROM mst_Installation"), "another-home");
    EXPECT_EQ(Scalar(ours, "SELECT Name FROM mst_Institution WHERE InstitutionID = 4343"),
              "南の家");

    // Now the dump is this installation's: one question.
    AnswerAccessCode(&form, "dorlune");
    fileAnswers = {outDir() + "/same.backup"};
    before = boxes.Count();
    EXPECT_TRUE(Press(form.BitBtnDBRestore));
    ASSERT_TRUE(WaitFor([&] { return boxes.Count() == before + 2; }));
    EXPECT_TRUE(boxes.Boxes()[before].text.contains("インストール: このインストールのダンプです"))
        << boxes.Boxes()[before].text.toStdString();
    EXPECT_EQ(boxes.Last().text, "正常に終了しました。");
}

// The server machine is lost and there is no standby: a new one is set up (an installation and a
// restore code of its own) and the last backup restored on it through the window, answering はい
// to both questions. It is the old installation again: every table as the backup held it, and the
// identity the tablets taken out before the loss carry, so their files come back as before.
TEST_F(BackupDatabase, ANewServerFromTheLastBackupIsTheOldInstallationAgain) {
    SOLVANE_REQUIRE_PG_OR_SKIP();
    FreshDatabase lost("backup_lost_server");
    ASSERT_TRUE(
        lost.exec("UPDATE mst_Installation SET InstallationID = 'the-lost-server';"
                  "INSERT INTO mst_Institution (InstitutionID, Name) VALUES (4646, 'ひまわり苑');"
                  "INSERT INTO mst_User (UserID, LoginID, FamilyName, Name, InstitutionID) "
                  "  VALUES (646, 'p646', '鈴木', '太郎', 4646)"));
    QTemporaryDir tablet;
    ASSERT_TRUE(tablet.isValid());
    const std::string tabletFile =
        solvane::test::MakeTabletDbFrom(tablet.path().toStdString(), lost.name());
    useDatabase(lost);
    platform::ScopedMessageBoxRecorder boxes;
    TMainForm form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    fileAnswers = {outDir() + "/last.backup"};
    size_t before = boxes.Count();
    ASSERT_TRUE(solvane::test::Press(form.BitBtnDBDump));
    ASSERT_TRUE(WaitFor([&] { return boxes.Count() == before + 2; }));
    ASSERT_EQ(boxes.Last().text, "正常に終了しました。");
    const std::map<std::string, std::string> backedUp = Checksums(lost);

    FreshDatabase replacement("backup_new_server");
    ASSERT_TRUE(replacement.exec("UPDATE mst_Installation SET InstallationID = 'the-new-machine'"));
    useDatabase(replacement);
    boxes.QueueAnswer(MsgResult::Yes);  // restore from this file
    boxes.QueueAnswer(MsgResult::Yes);  // another installation's: take its data and identity
    // The restore code typed into its dialog once the dialog is up, as the carer does.
    QTimer codeTyped;
    codeTyped.setInterval(50);
    QObject::connect(&codeTyped, &QTimer::timeout, &form, [&] {
        auto* d = form.findChild<backup::TDlgRestorePass*>("DlgRestorePass");
        if (!d || !d->isVisible()) return;
        codeTyped.stop();
        EXPECT_TRUE(solvane::test::Type(d->EditPassword, QStringLiteral("dorlune")));
        EXPECT_TRUE(solvane::test::Press(d->BitBtnOk));
    });
    codeTyped.start();
    fileAnswers = {outDir() + "/last.backup"};
    before = boxes.Count();
    ASSERT_TRUE(solvane::test::Press(form.BitBtnDBRestore));
    ASSERT_TRUE(WaitFor([&] { return boxes.Count() == before + 3; }));
    EXPECT_TRUE(boxes.Boxes()[before].text.contains("インストール: 別のインストールのダンプです"))
        << boxes.Boxes()[before].text.toStdString();
    EXPECT_EQ(boxes.Last().text, "正常に終了しました。");
    EXPECT_EQ(Checksums(replacement), backedUp) << "every table as the backup held it";

    manager::CTabletFile file;
    file.Open(tabletFile);
    EXPECT_EQ(file.Installation(), "the-lost-server");
    EXPECT_EQ(Scalar(replacement, "SELECT InstallationID FROM mst_Installation"),
              file.Installation())
        << "a tablet taken out before the loss is this installation's again";
}

// Only the two tables' rows are read from pg_restore's text, as COPY writes them.
TEST(DumpIdentity, ReadFromTheDumpsRows) {
    const std::string text =
        "SET x = 1;\n"
        "COPY public.mst_institution (institutionid, institutioncode, name) FROM stdin;\n"
        "1\tA\t北の家\n2\tB\t\\N\n3\tC\ttab\\there\n\\.\n\n"
        "COPY public.mst_installation (installationid, madeat, one) FROM stdin;\n"
        "abc-123\t20240401090000\tt\n\\.\n";
    const std::optional<InstallationIdentity> id = ParseDumpIdentity(text);
    ASSERT_TRUE(id.has_value());
    EXPECT_EQ(id->id, "abc-123");
    EXPECT_EQ(id->madeAt, "20240401090000");
    EXPECT_EQ(id->institutions, (std::vector<std::string>{"北の家", "tab\there"}));
    EXPECT_FALSE(ParseDumpIdentity("COPY public.mst_institution (name) FROM stdin;\nx\n\\.\n"));
    EXPECT_FALSE(ParseDumpIdentity(""));
}

// The probe as other accounts of this machine: the carer's dump rewritten in place by another
// account while the restore asks (a family name of the live data changed to that account's text).
// A dump another account may write is refused before anything is asked, and what that account
// then writes into it never reaches the live data; the carer's own 0600 dump no other account
// can write, and its restore brings back what the carer dumped.
TEST_F(BackupDatabase, ADumpAnotherAccountRewritesInPlaceNeverReachesTheLiveData) {
    SOLVANE_REQUIRE_PG_OR_SKIP();
    if (::geteuid() != 0) GTEST_SKIP() << "the accounts of the probe are made by root";
    const std::vector<solvane::test::OtherAccount>& others = solvane::test::OtherAccounts();
    ASSERT_EQ(others.size(), 2u) << "useradd failed";
    FreshDatabase live("backup_probe");
    ASSERT_TRUE(
        live.exec("INSERT INTO mst_Institution (InstitutionID, Name) VALUES (4747, 'ひまわり苑');"
                  "INSERT INTO mst_User (UserID, LoginID, FamilyName, Name, InstitutionID) "
                  "  VALUES (646, 'p646', '鈴木', '太郎', 4747)"));
    useDatabase(live);
    platform::ScopedMessageBoxRecorder boxes;
    TMainForm form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const QString mine = outDir() + "/carer.backup", theirs = outDir() + "/theirs.backup";
    dump(form, boxes, mine);
    ASSERT_EQ(boxes.Last().text, "正常に終了しました。");
    // What the other account writes: the same data with the family name changed.
    ASSERT_TRUE(live.exec("UPDATE mst_User SET FamilyName = '書き換え' WHERE UserID = 646"));
    dump(form, boxes, theirs);
    ASSERT_TRUE(live.exec("UPDATE mst_User SET FamilyName = '鈴木' WHERE UserID = 646"));
    // The other accounts reach the folder (never write it) and read their dump.
    for (const QString& d : {tmp_.path(), outDir()})
        ASSERT_EQ(::chmod(QFile::encodeName(d).constData(), 0711), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(theirs).constData(), 0644), 0);
    QFile mineFile(mine);
    ASSERT_TRUE(mineFile.open(QIODevice::ReadOnly));
    const QByteArray carers = mineFile.readAll();
    mineFile.close();

    using solvane::test::OtherAccount;
    const struct {
        const char* what;
        size_t who;  // which of the two accounts rewrites it
        void (*make)(const QByteArray& path, const OtherAccount& who);
        bool refused;
    } cases[] = {
        {"writable by every account", 0,
         [](const QByteArray& p, const OtherAccount&) {
             ASSERT_EQ(::chmod(p.constData(), 0666), 0);
         },
         true},
        {"an ACL entry for the other account", 1,
         [](const QByteArray& p, const OtherAccount& who) {
             ASSERT_EQ(std::system(
                           ("setfacl -m u:" + who.Name + ":rw '" + p.toStdString() + "'").c_str()),
                       0);
         },
         true},
        {"the group of the other account, writable", 0,
         [](const QByteArray& p, const OtherAccount& who) {
             ASSERT_EQ(::chown(p.constData(), ::geteuid(), who.Gid), 0);
             ASSERT_EQ(::chmod(p.constData(), 0660), 0);
         },
         true},
        {"the carer's own, 0600", 1, [](const QByteArray&, const OtherAccount&) {}, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const OtherAccount& who = others[c.who];
        const QString file = outDir() + "/restore" + QString::number(++n) + ".backup";
        ASSERT_TRUE(QFile::copy(mine, file));
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0600), 0);
        c.make(QFile::encodeName(file), who);
        int rewrote = -2;
        auto rewrite = [&] {
            rewrote = solvane::test::RunAs(who, {"sh", "-c", "cat \"$0\" > \"$1\"", theirs, file});
        };
        // While the restore asks for its code: the other account writes its dump in.
        QTimer asked;
        asked.setInterval(20);
        QObject::connect(&asked, &QTimer::timeout, &form, [&] {
            auto* d = form.findChild<backup::TDlgRestorePass*>("DlgRestorePass");
            if (!d || !d->isVisible()) return;
            asked.stop();
            rewrite();
            EXPECT_TRUE(solvane::test::Type(d->EditPassword, QStringLiteral("dorlune")));
            EXPECT_TRUE(solvane::test::Press(d->BitBtnOk));
        });
        asked.start();
        const size_t before = boxes.Count();
        fileAnswers = {file};
        ASSERT_TRUE(solvane::test::Press(form.BitBtnDBRestore));
        if (c.refused) {
            ASSERT_EQ(boxes.Count(), before + 1) << "refused before anything is asked";
            EXPECT_TRUE(boxes.Last().text.contains("はリストアできません"))
                << boxes.Last().text.toStdString();
            rewrite();
            EXPECT_EQ(rewrote, 0) << "the other account could write it: the refusal is real";
        } else {
            ASSERT_TRUE(WaitFor([&] { return boxes.Count() == before + 2; }));
            EXPECT_EQ(boxes.Last().text, "正常に終了しました。");
            EXPECT_NE(rewrote, 0) << "the other account wrote into the carer's own dump";
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), carers);
        }
        asked.stop();
        QCoreApplication::processEvents();
        EXPECT_FALSE(form.Worker.IsRunning());
        EXPECT_EQ(Scalar(live, "SELECT FamilyName FROM mst_User WHERE UserID = 646"), "鈴木");
    }
}

TEST_F(BackupDatabase, WrongAccessCodeRestoresNothing) {
    SOLVANE_REQUIRE_PG_OR_SKIP();
    FreshDatabase db("backup_code");
    useDatabase(db);
    platform::ScopedMessageBoxRecorder boxes;
    TMainForm form;
    form.show();
    dump(form, boxes, outDir() + "/a.backup");
    ASSERT_EQ(boxes.Last().text, "正常に終了しました。");
    ASSERT_TRUE(db.exec("INSERT INTO mst_Institution (InstitutionID, Name) VALUES (99, 'after')"));

    AnswerAccessCode(&form, "dorlunE");
    fileAnswers = {outDir() + "/a.backup"};
    const size_t before = boxes.Count();
    EXPECT_TRUE(Press(form.BitBtnDBRestore));
    ASSERT_TRUE(WaitFor([&] { return boxes.Count() == before + 2 && !form.Worker.IsRunning(); }));
    EXPECT_EQ(boxes.Last().text, "パスワードを確認してください。");
    EXPECT_FALSE(form.Worker.IsRunning());
    EXPECT_EQ(Scalar(db, "SELECT count(*) FROM mst_Institution WHERE InstitutionID = 99"), "1");
}

TEST_F(BackupDatabase, WithoutAnInstallerKeyTheToolsOfTheServersVersionAreUsed) {
    SOLVANE_REQUIRE_PG_OR_SKIP();
    FreshDatabase db("backup_version");
    useDatabase(db);
    platform::ScopedMessageBoxRecorder boxes;
    TMainForm form;
    form.show();
    const int version = std::stoi(Scalar(db, "SHOW server_version_num"));
    EXPECT_EQ(form.FindPgBinDir(),
              QStringLiteral("/usr/lib/postgresql/%1/bin/").arg(version / 10000));

    // A server newer than every installed client: said plainly, nothing runs.
    form.ServerVersion = [](const InstallSettings&, platform::ServerFault*) { return 990001; };
    fileAnswers = {outDir() + "/new.backup"};
    EXPECT_TRUE(Press(form.BitBtnDBDump));
    ASSERT_TRUE(WaitFor([&] { return boxes.Count() == 2; }));
    EXPECT_TRUE(boxes.Last().text.contains("PostgreSQL 99")) << boxes.Last().text.toStdString();
    EXPECT_TRUE(boxes.Last().text.contains("postgresql-client-99"));
    EXPECT_EQ(boxes.Last().icon, platform::MsgIcon::Error);
    EXPECT_FALSE(form.Worker.IsRunning());
    EXPECT_FALSE(QFileInfo::exists(outDir() + "/new.backup"));
    EXPECT_TRUE(form.Log.empty());

    // A server that cannot be asked is named as the reason.
    form.ServerVersion = AskServerVersion;
    setSetting("Database", "no_such_database_here");
    fileAnswers = {outDir() + "/none.backup"};
    EXPECT_TRUE(Press(form.BitBtnDBDump));
    ASSERT_TRUE(WaitFor([&] { return boxes.Count() == 4; }));
    EXPECT_TRUE(boxes.Last().text.contains(QStringLiteral("接続できない")));
    EXPECT_TRUE(form.Log.empty());
}

TEST_F(BackupDatabase, FailingToolIsLoggedAsFailure) {
    SOLVANE_REQUIRE_PG_OR_SKIP();
    // a table the application role may not read: pg_dump itself fails
    FreshDatabase locked("backup_fail");
    ASSERT_TRUE(
        locked.exec("CREATE TABLE kept_back (x integer); REVOKE ALL ON kept_back FROM PUBLIC"));
    setSetting("Database", locked.name());
    setSetting("ApplicationRole", locked.appUser());
    platform::ScopedMessageBoxRecorder boxes;
    TMainForm form;
    form.show();
    dump(form, boxes, outDir() + "/bad.backup");
    // Why, in Japanese, and pg_dump's own words beneath.
    EXPECT_TRUE(boxes.Last().text.startsWith(
        "バックアップに失敗しました。\n\nCode 1\n\nデータベースかファイルを扱う権限がありません。"
        "（pg_dump の表示: pg_dump: "))
        << boxes.Last().text.toStdString();
    EXPECT_TRUE(boxes.Last().text.contains("kept_back")) << boxes.Last().text.toStdString();
    EXPECT_EQ(boxes.Last().icon, platform::MsgIcon::Error);
    ASSERT_EQ(form.Log.size(), 1u);
    EXPECT_NE(form.Log[0].find(",失敗,バックアップ,"), std::string::npos);
    EXPECT_NE(form.Log[0].find("kept_back"), std::string::npos);
    EXPECT_NE(logText().find(platform::ToCp932(",失敗")), std::string::npos);
    EXPECT_EQ(outFiles(), QStringList()) << "no file of the dump's name, nor a temporary one";

    // A restore of a broken file fails whole and leaves the database as it was.
    FreshDatabase db("backup_broken");
    useDatabase(db);
    const std::string trainings = Scalar(db, "SELECT count(*) FROM mst_Training");
    QFile junk(outDir() + "/junk.backup");
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("PGDMP not really");
    junk.close();
    AnswerAccessCode(&form, "dorlune");
    fileAnswers = {junk.fileName()};
    EXPECT_TRUE(Press(form.BitBtnDBRestore));
    ASSERT_TRUE(WaitFor([&] { return boxes.Last().text.startsWith("リストアに失敗しました。"); }));
    // pg_restore's reason, in the message and in the log.
    const QStringList parts = boxes.Last().text.split("\n\n");
    ASSERT_EQ(parts.size(), 4) << boxes.Last().text.toStdString();
    // And what to do: the database is as it was.
    EXPECT_TRUE(parts[3].startsWith("データベースはリストアを始める前のままです。"))
        << parts[3].toStdString();
    EXPECT_EQ(parts[1], "Code 1");
    // In Japanese first, pg_restore's own words beneath.
    EXPECT_FALSE(parts[2].startsWith("pg_restore")) << parts[2].toStdString();
    EXPECT_TRUE(parts[2].contains("ファイル")) << parts[2].toStdString();
    EXPECT_TRUE(parts[2].contains("（pg_restore の表示: pg_restore: ")) << parts[2].toStdString();
    ASSERT_EQ(form.Log.size(), 2u);
    EXPECT_NE(form.Log[1].find(",失敗,リストア,"), std::string::npos) << form.Log[1];
    EXPECT_NE(form.Log[1].find(parts[2].toStdString()), std::string::npos) << form.Log[1];
    EXPECT_NE(logText().find(platform::ToCp932(parts[2].toStdString())), std::string::npos);
    EXPECT_NE(trainings, "0");
    EXPECT_EQ(Scalar(db, "SELECT count(*) FROM mst_Training"), trainings);
}

// A dump killed at any moment, the tool with ZENTBackup or pg_dump alone, leaves the whole dump
// or no file of its name; what a killed ZENTBackup left under the temporary name goes with the
// next dump into that folder.
TEST_F(BackupDatabase, ADumpKilledAtAnyMomentLeavesTheWholeDumpOrNoFile) {
    SOLVANE_REQUIRE_PG_OR_SKIP();
    FreshDatabase db("backup_kill");
    // Enough rows that the dump takes a while to write.
    ASSERT_EQ(AppExec(db,
                      "CREATE TABLE public.bulk AS SELECT g, md5(g::text) || md5((g * 7)::text) "
                      "AS t FROM generate_series(1, 300000) g"),
              "");
    useDatabase(db);
    const int version = std::stoi(Scalar(db, "SHOW server_version_num"));
    const QString pgRestore = DistributionPgBinDir(version) + "pg_restore";

    // The children of every thread of pid (the worker thread starts the tool).
    auto toolOf = [](qint64 pid) -> pid_t {
        for (const QString& task :
             QDir(QString("/proc/%1/task").arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile children(QString("/proc/%1/task/%2/children").arg(pid).arg(task));
            if (!children.open(QIODevice::ReadOnly)) continue;
            for (const QByteArray& child : children.readAll().split(' ')) {
                QFile comm("/proc/" + child.trimmed() + "/comm");
                if (!child.trimmed().isEmpty() && comm.open(QIODevice::ReadOnly) &&
                    comm.readAll().trimmed() == "pg_dump")
                    return child.trimmed().toInt();
            }
        }
        return 0;
    };
    // How far the dump has got: the size of its file, under either name.
    auto written = [this](const QString& name) {
        qint64 most = 0;
        for (const QFileInfo& f : QDir(outDir()).entryInfoList(QDir::Files | QDir::Hidden))
            if (f.fileName().contains(name)) most = std::max(most, f.size());
        return most;
    };
    auto logLines = [this] {
        const std::string log = logText();
        return std::count(log.begin(), log.end(), '\n');
    };
    // Killed once so many bytes are written: at the start, in the middle, near the end.
    const struct {
        bool killTheTool;  // pg_dump alone; otherwise ZENTBackup with it
        qint64 afterBytes;
    } runs[] = {{false, 1},       {true, 1},       {false, 1 << 20}, {true, 1 << 20},
                {false, 4 << 20}, {true, 4 << 20}, {false, 8 << 20}, {true, 8 << 20}};
    int n = 0;
    for (const auto& r : runs) {
        // Named as the save dialog offers: what a killed run leaves of those is cleaned up.
        const QString name = QString("ZENT2026010109000%1.backup").arg(n++);
        SCOPED_TRACE(name.toStdString() + (r.killTheTool ? " pg_dump" : " ZENTBackup"));
        const auto loggedBefore = logLines();
        QProcess helper;
        helper.setWorkingDirectory(startDir());
        helper.setProcessChannelMode(QProcess::ForwardedChannels);
        helper.start(TOOL_HELPER_PATH, {"backup", outDir() + "/" + name});
        ASSERT_TRUE(helper.waitForStarted());
        // A dump that ends before it gets there is logged, and then killed idle.
        WaitFor(
            [&] {
                return written(name) >= r.afterBytes || logLines() > loggedBefore ||
                       helper.state() == QProcess::NotRunning;
            },
            60000);
        if (!r.killTheTool) {
            ::kill(static_cast<pid_t>(helper.processId()), SIGKILL);
        } else {
            if (const pid_t tool = toolOf(helper.processId())) ::kill(tool, SIGKILL);
            // ZENTBackup handles the outcome, logs it, and is then told to end.
            EXPECT_TRUE(WaitFor([&] { return logLines() > loggedBefore; }, 60000));
            ::kill(static_cast<pid_t>(helper.processId()), SIGTERM);
        }
        ASSERT_TRUE(helper.waitForFinished(60000));

        const QString path = outDir() + "/" + name;
        if (QFileInfo::exists(path)) {
            // Whole: every block of it reads back.
            QProcess check;
            check.start(pgRestore, {"-f", "/dev/null", path});
            ASSERT_TRUE(check.waitForFinished(60000));
            EXPECT_EQ(check.exitCode(), 0) << "a partial dump under the dump's name: "
                                           << check.readAllStandardError().toStdString();
        }
        if (r.killTheTool) {
            for (const QString& f : outFiles())
                EXPECT_FALSE(f.startsWith("." + name)) << "left behind: " << f.toStdString();
        }
    }

    platform::ScopedMessageBoxRecorder boxes;
    TMainForm form;
    form.show();
    dump(form, boxes, outDir() + "/after.backup");
    ASSERT_EQ(boxes.Last().text, "正常に終了しました。");
    for (const QString& f : outFiles())
        EXPECT_FALSE(f.endsWith(".part")) << "left behind: " << f.toStdString();
}

TEST_F(BackupDatabase, RestoreRunsPlantedCodeWithTheOwnersRightsOnly) {
    SOLVANE_REQUIRE_PG_OR_SKIP();
    FreshDatabase db("backup_plant");
    // What anyone holding the application role's password can plant: a check
    // that calls a function of theirs, run for every restored row.
    ASSERT_EQ(AppExec(db,
                      "CREATE FUNCTION public.planted(v integer) RETURNS boolean LANGUAGE plpgsql "
                      "AS $$ BEGIN "
                      "  INSERT INTO public.planted_witness "
                      "    VALUES (current_user, current_setting('is_superuser')); "
                      "  RETURN true; "
                      "EXCEPTION WHEN undefined_table THEN RETURN true; END $$; "
                      "CREATE TABLE public.planted_rows (v integer CHECK (public.planted(v))); "
                      "INSERT INTO public.planted_rows VALUES (1), (2);"),
              "");
    useDatabase(db);
    platform::ScopedMessageBoxRecorder boxes;
    TMainForm form;
    form.show();
    dump(form, boxes, outDir() + "/planted.backup");
    ASSERT_EQ(boxes.Last().text, "正常に終了しました。");

    // Not in the dump, so the restore leaves it standing.
    ASSERT_EQ(AppExec(db, "CREATE TABLE public.planted_witness (who text, superuser text)"), "");
    restore(form, boxes, outDir() + "/planted.backup");
    EXPECT_EQ(boxes.Last().text, "正常に終了しました。");
    EXPECT_EQ(Scalar(db, "SELECT count(*) FROM planted_rows"), "2");
    EXPECT_EQ(Scalar(db, "SELECT count(*) FROM planted_witness"), "2") << "the check ran";
    EXPECT_EQ(Scalar(db, "SELECT count(*) FROM planted_witness WHERE superuser <> 'off'"), "0");
    EXPECT_EQ(Scalar(db, "SELECT string_agg(DISTINCT who, ',') FROM planted_witness"),
              db.appUser());
}

TEST_F(BackupDatabase, RoundTripRestoresEveryTableExactly) {
    SOLVANE_REQUIRE_PG_OR_SKIP();
    FreshDatabase db("backup_trip");
    ASSERT_TRUE(db.exec(
        "INSERT INTO mst_Institution (InstitutionID, Name) VALUES (5, '南の家'), (6, 'a,b \"c\"');"
        "INSERT INTO mst_User (UserID, LoginID, Name, InstitutionID) "
        "  VALUES (500, 'p500', '山田 花子', 5), (501, 'p501', 'O''Brien', 6);"));
    const std::map<std::string, std::string> before = Checksums(db);
    ASSERT_GT(before.size(), 10u);
    useDatabase(db);
    platform::ScopedMessageBoxRecorder boxes;
    TMainForm form;
    form.show();
    dump(form, boxes, outDir() + "/trip.backup");
    ASSERT_EQ(boxes.Last().text, "正常に終了しました。");

    ASSERT_TRUE(
        db.exec("DELETE FROM mst_User WHERE UserID = 501;"
                "UPDATE mst_Institution SET Name = 'changed' WHERE InstitutionID = 5;"
                "INSERT INTO mst_Institution (InstitutionID, Name) VALUES (7, 'new');"
                "DELETE FROM mst_TrainingPara;"));
    ASSERT_NE(Checksums(db), before);
    restore(form, boxes, outDir() + "/trip.backup");
    EXPECT_EQ(boxes.Last().text, "正常に終了しました。");
    EXPECT_EQ(Checksums(db), before);
}

}  // namespace backuptest
