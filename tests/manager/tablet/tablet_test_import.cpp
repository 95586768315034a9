// A tablet's velmora.db brought back into the shared database through the
// screen: the file made from the server by db/make-tablet-db, rows then
// written into it as the tablet's client writes them.
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "client/Dbmain.h"
#include "client/_datamoduledb.h"
#include "fingerprint/sdk/Features.h"
#include "fingerprint/sdk/FingerSdk.h"
#include "fingerprint/sdk/SimReader.h"
#include "manager/shell/_formmain.h"
#include "manager/tablet/Dbtablet.h"
#include "manager/tablet/Registertablet.h"
#include "manager/tablet/_formtablet.h"
#include "platform/Clock.h"
#include "platform/MessageBoxLook.h"
#include "tests/manager/Datedchoice.h"
#include "tests/manager/content/Contentfixture.h"
#include "tests/support/OtherAccounts.h"
#include "tests/support/PersonInput.h"
#include "tests/support/QtWaits.h"
#include "tests/support/ServerProxy.h"
#include "tests/support/Waits.h"
#include "tests/support/Windowclick.h"

namespace {

// Waits (bounded) for a condition another connection brings about.
bool WaitFor(const std::function<bool()>& done) {
    return solvane::test::WaitUntil(done, std::chrono::seconds(10),
                                    solvane::test::Sleeping(std::chrono::milliseconds(5)));
}

constexpr int kTrainer = 2;
constexpr int kPatient = 10;
constexpr int kHolder = 11;   // holds finger A on the server
constexpr int kCopier = 12;   // enrols finger A on the tablet
constexpr int kDeleted = 13;  // deleted on the server after the file was made

// A template of a finger as the reader makes it at enrolment: four readings.
std::string Template(int finger, uint64_t seed) {
    using namespace fingersdk;
    const int rows = sim::kDefaultRows, cols = sim::kDefaultColumns;
    const std::vector<uint8_t> print = SynthesizeFinger(finger, rows, cols);
    std::vector<Descriptor> samples;
    for (int i = 0; i < FT_ENROLMENT_SAMPLES; ++i)
        samples.push_back(Describe(Perturb(print, rows, cols, seed + i).data(), rows, cols));
    std::vector<uint8_t> t(FT_TEMPLATE_LENGTH);
    if (!WriteTemplate(samples, t.data())) return {};
    return client::EncodeHexTemplate(t.data(), t.size());
}

// Finger A as the server holds it and as the tablet read it again.
const std::string kFingerA = Template(1, 100);
const std::string kFingerA2 = Template(1, 200);
const std::string kFingerB = Template(2, 300);
const std::string kComment =
    "よく頑張りました。\r\n次は計算を増やす\r\n[--TeachStartStopTime--],09,05,00,09,35,12\r\n";

class TabletImport : public ctest::ContentTest {
protected:
    void SetUp() override {
        ctest::ContentTest::SetUp();
        // Today, for what is dated after it: the week's records lie before.
        platform::SetClockSource([] { return QDateTime(QDate(2026, 12, 20), QTime(9, 0)); });
        if (!env) return;
        AddInstitution(1, "A01", "あおば苑");
        AddPerson(kTrainer, "tanaka", "タナカ", 1, false, true);
        env->Exec("UPDATE mst_User SET FamilyName = '田中', Name = '太郎' WHERE UserID = 2");
        AddPerson(kPatient, "yamada", "ヤマダ", 1);
        AddPerson(kHolder, "sato", "サトウ", 1);
        env->Exec("UPDATE mst_User SET FamilyName = '佐藤', Name = '一郎' WHERE UserID = 11");
        AddPerson(kCopier, "suzuki", "スズキ", 1);
        env->Exec("UPDATE mst_User SET FamilyName = '鈴木', Name = '次郎' WHERE UserID = 12");
        AddPerson(kDeleted, "kato", "カトウ", 1);
        env->Exec("UPDATE mst_User SET FamilyName = '加藤', Name = '三郎' WHERE UserID = 13");
        env->Exec("INSERT INTO mst_FingerPrint (UserID, No, FingerPrintData) VALUES (11, 1, '" +
                  kFingerA + "')");
        // The server's own history before the file is made: three runs, one
        // guided session.
        ServerSession(kPatient, 1);
        for (int no = 1; no <= 3; ++no) ServerRun(kPatient, no, no == 3 ? 1 : 0);
        path = dir.path().toStdString() + "/velmora.db";
        solvane::test::MakeTabletDbFrom(dir.path().toStdString(), env->Db().name());
        // Desktop clients go on meanwhile: a run and a guided session more.
        ServerSession(kPatient, 2);
        ServerRun(kPatient, 4, 2);
        env->Exec("UPDATE mst_User SET Deleted = true WHERE UserID = 13");
    }
    void TearDown() override {
        platform::SetClockSource({});
        screen.reset();
        if (db) sqlite3_close(db);
        ctest::ContentTest::TearDown();
    }

    void ServerSession(int uid, int no) {
        env->Exec(
            "INSERT INTO tbl_TrainingGroupHistory (UserID, TrainingDate, TrainingTime, "
            "GroupHistoryNo, TrainerUserID, TrainingSecond, Comment) VALUES (" +
            std::to_string(uid) + ", '2026120" + std::to_string(no) + "', '100000', " +
            std::to_string(no) + ", 2, 600, E'[--TeachStartStopTime--],10,00,00,10,10,00\\r\\n')");
    }
    void ServerRun(int uid, int no, int group) {
        env->Exec(
            "INSERT INTO tbl_TrainingHistory (UserID, TrainingDate, TrainingTime, HistoryNo, "
            "TrainingID, GroupHistoryNo, TrainerUserID, Kind1, Level, Count, ResultMark, "
            "ResultTime, ResultAnswer, ResultNotAnswer) VALUES (" +
            std::to_string(uid) + ", '2026120" + std::to_string(no) + "', '1100" +
            std::to_string(no) + "0', " + std::to_string(no) + ", 4, " + std::to_string(group) +
            ", " + (group ? "2" : "0") + ", 1, 2, 10, 70, 30000, 7, 3)");
    }

    sqlite3* Tablet() {
        if (!db) {
            EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        }
        return db;
    }
    void TabletExec(const std::string& sql) {
        char* err = nullptr;
        EXPECT_EQ(sqlite3_exec(Tablet(), sql.c_str(), nullptr, nullptr, &err), SQLITE_OK)
            << sql << ": " << (err ? err : "");
        sqlite3_free(err);
    }
    std::string TabletScalar(const std::string& sql) {
        sqlite3_stmt* st = nullptr;
        std::string v;
        EXPECT_EQ(sqlite3_prepare_v2(Tablet(), sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sql;
        if (st && sqlite3_step(st) == SQLITE_ROW && sqlite3_column_text(st, 0))
            v = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        sqlite3_finalize(st);
        return v;
    }
    // Every table of the file but its record of what was sent, as text.
    std::string TabletContent() {
        std::string all;
        for (const char* t : {"mst_User", "mst_UserStatus", "mst_FingerPrint",
                              "tbl_TrainingHistory", "tbl_TrainingGroupHistory",
                              "tbl_ReadingTextPos", "mst_TrainingGroup", "mst_Training"}) {
            std::string cols;
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(
                Tablet(), (std::string("SELECT name FROM pragma_table_info('") + t + "')").c_str(),
                -1, &st, nullptr);
            while (st && sqlite3_step(st) == SQLITE_ROW)
                cols += (cols.empty() ? "quote(" : " || ',' || quote(") +
                        std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) +
                        ")";
            sqlite3_finalize(st);
            all += TabletScalar("SELECT group_concat(r, '|') FROM (SELECT " + cols + " AS r FROM " +
                                t + " ORDER BY rowid)") +
                   "\n";
        }
        return all;
    }

    // What the tablet's client records during a week, as it writes its rows.
    void RecordOnTablet() {
        TabletExec(
            "INSERT INTO tbl_TrainingGroupHistory (UserID, TrainingDate, TrainingTime, "
            "GroupHistoryNo, TrainingGroupID, TrainerUserID, TrainingSecond, ResultMark, BrainAge, "
            "Comment) VALUES (10, '20261210', '090500', 2, 0, 2, 1812, 0, 0, '" +
            kComment + "')");
        // Two runs of that guided session, then one alone, numbered after
        // the tablet's copy of the server's three.
        TabletRun(kPatient, 4, 2, "20261210", "091000", 3, 85.5);
        TabletRun(kPatient, 5, 2, "20261210", "092000", 4, 66.666667);
        TabletRun(kPatient, 6, 0, "20261211", "083000", 5, 90);
        TabletExec(
            "INSERT INTO tbl_ReadingTextPos (UserID, TrainingID, ReadingTextID, Date, Position) "
            "VALUES (10, 13, 0, 20261210, 25), (10, 14, 3, 20261211, 120)");
        TabletExec("INSERT INTO mst_FingerPrint (UserID, No, FingerPrintData) VALUES (10, 1, '" +
                   kFingerB + "'), (12, 1, '" + kFingerA2 + "')");
        // a level training 4 does not have; a person the server deleted
        TabletRun(kHolder, 1, 0, "20261210", "100000", 99, 50);
        TabletRun(kDeleted, 1, 0, "20261210", "110000", 2, 50);
    }
    void TabletRun(int uid, int no, int group, const std::string& date, const std::string& time,
                   int level, double mark) {
        char sql[1024];
        std::snprintf(sql, sizeof sql,
                      "INSERT INTO tbl_TrainingHistory (UserID, TrainingDate, TrainingTime, "
                      "HistoryNo, TrainingID, GroupHistoryNo, TrainingGroupID, TrainerUserID, "
                      "TrainingSecond, Kind1, Kind2, Level, Speed, Count, Loop, LoopCondition, "
                      "LevelupLevel, LevelupSpeed, ResultMark, ResultTime, ResultAnswer, "
                      "ResultUnAnswer, ResultNotAnswer) VALUES (%d, '%s', '%s', %d, 4, %d, 0, "
                      "%d, 0, 2, 0, %d, 0, 10, 0, 0, 0, 0, %.6f, %d, 8, 0, 2)",
                      uid, date.c_str(), time.c_str(), no, group, group ? kTrainer : 0, level, mark,
                      20000 + no);
        TabletExec(sql);
    }

    std::string LastBox() const { return rec.Count() ? rec.Last().text.toStdString() : ""; }

    manager::TFormTablet& Screen() {
        if (!screen) {
            screen = std::make_unique<manager::TFormTablet>();
            screen->resize(672, 514);
            // shown, as a person has it in front of them when pressing its buttons
            EXPECT_TRUE(solvane::test::ShownAndExposed(screen.get()));
        }
        return *screen;
    }
    void OpenFile(const std::string& p) {
        platform::ScopedFileDialogAnswers answers;
        answers.QueueAnswer(QString::fromStdString(p));
        ctest::Click(Screen().BitBtnOpen);
    }
    void ImportNow() {
        rec.QueueAnswer(platform::MsgResult::Yes);
        ctest::Click(Screen().BitBtnImport);
    }
    std::string Row(int uid) {
        QTreeWidget* l = Screen().ListPreview;
        for (int i = 0; i < l->topLevelItemCount(); ++i)
            if (l->topLevelItem(i)->data(0, Qt::UserRole).toInt() == uid) {
                std::string r;
                for (int c = 2; c < l->columnCount(); ++c)
                    r += (c > 2 ? " " : "") + l->topLevelItem(i)->text(c).toStdString();
                return r;
            }
        return "";
    }
    std::string RunsOf(int uid) {
        return S(
            "SELECT string_agg(concat_ws(' ', HistoryNo, TrainingDate, TrainingTime, "
            "TrainingID, GroupHistoryNo, TrainingGroupID, TrainerUserID, TrainingSecond, "
            "Kind1, Kind2, Level, Speed, Count, Loop, LoopCondition, LevelupLevel, "
            "LevelupSpeed, round(ResultMark::numeric, 6), ResultTime, ResultAnswer, "
            "ResultUnAnswer, ResultNotAnswer), ';' ORDER BY HistoryNo) FROM "
            "tbl_TrainingHistory WHERE UserID = " +
            std::to_string(uid));
    }
    std::string SessionsOf(int uid) {
        return S(
            "SELECT string_agg(concat_ws(' ', GroupHistoryNo, TrainingDate, TrainingTime, "
            "TrainingGroupID, TrainerUserID, TrainingSecond, ResultMark, BrainAge, "
            "replace(Comment, E'\\r\\n', '/')), ';' ORDER BY GroupHistoryNo) FROM "
            "tbl_TrainingGroupHistory WHERE UserID = " +
            std::to_string(uid));
    }
    std::string Server() {
        return RunsOf(kPatient) + "\n" + SessionsOf(kPatient) + "\n" + RunsOf(kHolder) + "\n" +
               S("SELECT string_agg(concat_ws(' ', UserID, TrainingID, ReadingTextID, Date, "
                 "Position), ';' ORDER BY UserID, TrainingID) FROM tbl_ReadingTextPos") +
               "\n" +
               S("SELECT string_agg(UserID || ' ' || FingerPrintData, ';' ORDER BY UserID) FROM "
                 "mst_FingerPrint");
    }

    QTemporaryDir dir;
    std::string path;
    sqlite3* db = nullptr;
    std::unique_ptr<manager::TFormTablet> screen;
};

}  // namespace

// The week's records come in: a row per person in the preview, the runs
// numbered on after the server's own with their guided session's new
// number, the session with its comment, the positions and the finger; what
// the server refuses is named and stays out; the file changes only in its
// record of what was sent.
TEST_F(TabletImport, BringsTheTabletsRecordsInNumberedAfterTheServersOwn) {
    if (!env) return;
    RecordOnTablet();
    sqlite3_close(db);
    db = nullptr;
    const std::string before = TabletContent();
    OpenFile(path);
    ASSERT_EQ(rec.Count(), 0u) << LastBox();
    // 結果, 指導記録, 読書位置・しおり, 指紋, 取り込まない
    EXPECT_EQ(Row(kPatient), "3 1 2 1 －");
    EXPECT_EQ(Row(kHolder), "－ － － － 1");
    EXPECT_EQ(Row(kCopier), "－ － － － 1");
    // Kept under the record the server deleted, as the exchange import keeps them.
    EXPECT_EQ(Row(kDeleted), "1 － － － －");
    const QString refused = Screen().MemoRefused->toPlainText();
    EXPECT_TRUE(refused.contains(QStringLiteral("難易度 99: "))) << refused.toStdString();
    EXPECT_TRUE(refused.contains(QStringLiteral("「佐藤 一郎」（ユーザーID 11）")))
        << refused.toStdString();
    EXPECT_TRUE(Screen().BitBtnImport->isEnabled());

    int shownMax = 0;
    Screen().progressAfterMs = 0;
    QObject::connect(Screen().ProgressBar1, &QProgressBar::valueChanged,
                     [&](int v) { shownMax = std::max(shownMax, v); });
    ImportNow();
    ASSERT_EQ(rec.Count(), 2u);  // the question, the result
    const std::string result = rec.Last().text.toStdString();
    EXPECT_NE(result.find("山田 花子（ユーザーID 10）: 結果 3 件、指導記録 1 件、読書位置・しおり "
                          "2 件、指紋 1 件"),
              std::string::npos)
        << result;
    EXPECT_NE(result.find("取り込まなかった記録"), std::string::npos) << result;
    EXPECT_NE(result.find("加藤 三郎（ユーザーID 13）: 結果 1 件（削除された利用者です"),
              std::string::npos)
        << result;
    EXPECT_EQ(shownMax, 8) << "the bar counted what was added";
    EXPECT_EQ(Screen().ProgressBar1->maximum(), 8);

    // The server's own runs 1-4 and sessions 1-2 stay; the tablet's session
    // 2 is 3 here, and its runs say so.
    EXPECT_EQ(RunsOf(kPatient),
              "1 20261201 110010 4 0 0 0 0 1 0 2 0 10 0 0 0 0 70.000000 30000 7 0 3;"
              "2 20261202 110020 4 0 0 0 0 1 0 2 0 10 0 0 0 0 70.000000 30000 7 0 3;"
              "3 20261203 110030 4 1 0 2 0 1 0 2 0 10 0 0 0 0 70.000000 30000 7 0 3;"
              "4 20261204 110040 4 2 0 2 0 1 0 2 0 10 0 0 0 0 70.000000 30000 7 0 3;"
              "5 20261210 091000 4 3 0 2 0 2 0 3 0 10 0 0 0 0 85.500000 20004 8 0 2;"
              "6 20261210 092000 4 3 0 2 0 2 0 4 0 10 0 0 0 0 66.666667 20005 8 0 2;"
              "7 20261211 083000 4 0 0 0 0 2 0 5 0 10 0 0 0 0 90.000000 20006 8 0 2");
    EXPECT_EQ(SessionsOf(kPatient),
              "1 20261201 100000 0 2 600 0 0 [--TeachStartStopTime--],10,00,00,10,10,00/;"
              "2 20261202 100000 0 2 600 0 0 [--TeachStartStopTime--],10,00,00,10,10,00/;"
              "3 20261210 090500 0 2 1812 0 0 よく頑張りました。/次は計算を増やす/"
              "[--TeachStartStopTime--],09,05,00,09,35,12/");
    EXPECT_EQ(S("SELECT string_agg(concat_ws(' ', TrainingID, ReadingTextID, Date, Position), ';' "
                "ORDER BY TrainingID) FROM tbl_ReadingTextPos WHERE UserID = 10"),
              "13 0 20261210 25;14 3 20261211 120");
    EXPECT_EQ(S("SELECT string_agg(UserID || ' ' || FingerPrintData, ';' ORDER BY UserID) FROM "
                "mst_FingerPrint"),
              "10 " + kFingerB + ";11 " + kFingerA);
    EXPECT_EQ(RunsOf(kHolder), "") << "the refused run stays out";
    EXPECT_EQ(S("SELECT COUNT(*) || ' ' || bool_and(u.Deleted) FROM tbl_TrainingHistory h JOIN "
                "mst_User u USING (UserID) WHERE UserID = 13"),
              "1 true")
        << "the record stays deleted";

    // The file: only the record of what was sent has changed.
    EXPECT_EQ(TabletContent(), before);
    EXPECT_EQ(TabletScalar("SELECT group_concat(LocalNo || '>' || ServerNo) FROM (SELECT * FROM "
                           "tbl_TabletSent WHERE Kind = 'run' AND UserID = 10 ORDER BY LocalNo)"),
              "4>5,5>6,6>7");
    EXPECT_EQ(TabletScalar("SELECT LocalNo || '>' || ServerNo FROM tbl_TabletSent WHERE Kind = "
                           "'session' AND UserID = 10"),
              "2>3");

    // Brought in again: nothing to add, nothing doubled; the refused rows
    // are named again.
    const std::string server = Server();
    rec.Clear();
    OpenFile(path);
    EXPECT_EQ(Row(kPatient), "") << "nothing of theirs left to bring";
    EXPECT_EQ(Row(kHolder), "－ － － － 1");
    EXPECT_FALSE(Screen().BitBtnImport->isEnabled());
    manager::CTabletFile again;
    again.Open(path);
    manager::CDBTablet data(&env->Dm().Database);
    EXPECT_EQ(data.Import(again.ReadUnsent(), {}, again.Installation()).Adding(), 0);
    EXPECT_EQ(Server(), server);
}

// A copy of the file taken before the import (the record of what was sent
// not in it, as after a crash between the commit and that record) adds
// nothing either: the server's rows are found by their content.
TEST_F(TabletImport, ACopyWithoutTheRecordOfWhatWasSentAddsNothingTwice) {
    if (!env) return;
    RecordOnTablet();
    sqlite3_close(db);
    db = nullptr;
    const std::string copy = dir.path().toStdString() + "/copy.db";
    ASSERT_TRUE(QFile::copy(QString::fromStdString(path), QString::fromStdString(copy)));
    manager::CDBTablet data(&env->Dm().Database);
    {
        manager::CTabletFile f;
        f.Open(path);
        const manager::CTabletPlan plan = data.Import(f.ReadUnsent(), {}, f.Installation());
        EXPECT_EQ(plan.Adding(), 8);
        f.RecordSent(plan.Marks);
    }
    const std::string server = Server();
    manager::CTabletFile f;
    f.Open(copy);
    const manager::CTabletPlan plan = data.Import(f.ReadUnsent(), {}, f.Installation());
    EXPECT_EQ(plan.Adding(), 0);
    EXPECT_EQ(plan.People.front().Already.Runs, 3);
    EXPECT_EQ(plan.People.front().Already.Sessions, 1);
    EXPECT_EQ(Server(), server);
}

// A failure part-way (the server refuses a row it was expected to take)
// leaves the server as it was and the file without a record of anything sent.
TEST_F(TabletImport, AFailedTransactionLeavesServerAndFileAsTheyWere) {
    if (!env) return;
    RecordOnTablet();
    const std::string server = Server();
    const std::string sent = TabletScalar("SELECT COUNT(*) FROM tbl_TabletSent");
    env->Exec(
        "CREATE FUNCTION refuse_pos() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RAISE "
        "EXCEPTION 'refused'; END $$");
    env->Exec(
        "CREATE TRIGGER refuse_pos BEFORE INSERT ON tbl_ReadingTextPos FOR EACH ROW EXECUTE "
        "FUNCTION refuse_pos()");
    OpenFile(path);
    ImportNow();
    ASSERT_GE(rec.Count(), 2u);
    EXPECT_EQ(rec.Boxes()[1].icon, platform::MsgIcon::Error) << rec.Boxes()[1].text.toStdString();
    EXPECT_EQ(Server(), server);
    EXPECT_EQ(TabletScalar("SELECT COUNT(*) FROM tbl_TabletSent"), sent);
    EXPECT_EQ(Row(kPatient), "3 1 2 1 －") << "still to be brought in";
}

// The server goes away under an import as a shutdown takes it (the program's backends ended,
// nothing listening) and comes back: the import that met it says the server cannot be reached
// and stores nothing; the next one, with no restart of the program, brings the records in.
TEST_F(TabletImport, AnImportThatMetTheServerAwayWorksOnceItIsBack) {
    if (!env) return;
    RecordOnTablet();
    sqlite3_close(db);
    db = nullptr;
    solvane::test::ScopedProxyServer server(dir.path().toStdString());
    server.proxy.Start();
    mtest::WriteDataSource(env->Dir(), env->Db().host(), std::to_string(server.proxy.Port()),
                           env->Db().name());
    env->Dm().Database.Close();
    env->Dm().DisconnectPq();
    ASSERT_TRUE(env->Connect());
    OpenFile(path);
    ASSERT_EQ(rec.Count(), 0u) << LastBox();
    const std::string before = Server();
    PGconn* admin = env->Db().adminConnect();
    solvane::test::QueryScalar(admin,
                               "SELECT COUNT(pg_terminate_backend(pid)) FROM pg_stat_activity "
                               "WHERE application_name = 'ZENTManager' AND datname = "
                               "current_database()");
    PQfinish(admin);
    server.proxy.Stop();
    rec.Clear();
    ImportNow();
    EXPECT_NE(LastBox().find("データベースサーバー「" + env->Db().host() + "」に接続できません。"),
              std::string::npos)
        << LastBox();
    server.proxy.Start();
    EXPECT_EQ(Server(), before);
    rec.Clear();
    OpenFile(path);
    EXPECT_EQ(Row(kPatient), "3 1 2 1 －") << LastBox();
    ImportNow();
    ASSERT_GE(rec.Count(), 2u) << LastBox();
    EXPECT_EQ(rec.Last().icon, platform::MsgIcon::Information) << LastBox();
    EXPECT_NE(Server(), before);
}

// A file that is no tablet's file is named as such, and a tablet's file cut
// short on the way (half copied) is told as damaged, in Japanese; nothing
// is read from either.
TEST_F(TabletImport, AFileThatIsNoTabletFileOrADamagedOneIsNamed) {
    if (!env) return;
    RecordOnTablet();
    sqlite3_close(db);
    db = nullptr;
    QFile whole(QString::fromStdString(path));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray tablet = whole.readAll();
    whole.close();
    struct Case {
        const char* what;
        QByteArray bytes;
        const char* told;
    };
    const Case cases[] = {
        {"a text file", QByteArray("これはデータベースではありません"),
         "notes.db」はタブレットのファイル（velmora.db）ではありません"},
        {"a tablet file cut short", tablet.left(tablet.size() / 2), "ファイルが壊れています"},
        {"a tablet file cut short after its first page", tablet.left(4096 + 100),
         "ファイルが壊れています"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string other = dir.path().toStdString() + "/notes.db";
        QFile f(QString::fromStdString(other));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.bytes);
        f.close();
        rec.Clear();
        OpenFile(other);
        ASSERT_EQ(rec.Count(), 1u);
        EXPECT_NE(LastBox().find(c.told), std::string::npos) << LastBox();
        EXPECT_EQ(LastBox().find("malformed"), std::string::npos)
            << "SQLite's words: " << LastBox();
        EXPECT_EQ(Screen().ListPreview->topLevelItemCount(), 0);
        EXPECT_FALSE(Screen().BitBtnImport->isEnabled());
    }
}

// A training client saving a run for the same patient while the import
// holds that patient: the client waits, then numbers after the import's
// runs; nothing is lost, no number is drawn twice.
TEST_F(TabletImport, AClientSavingForThePatientMeanwhileLosesNothing) {
    if (!env) return;
    RecordOnTablet();
    // The import stops at the guided session's row until the test lets it go on.
    env->Exec(
        "CREATE FUNCTION hold_import() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN IF "
        "NEW.TrainingSecond = 1812 THEN PERFORM pg_advisory_xact_lock(42); END IF; RETURN NEW; "
        "END $$");
    env->Exec(
        "CREATE TRIGGER hold_import BEFORE INSERT ON tbl_TrainingGroupHistory FOR EACH ROW "
        "EXECUTE FUNCTION hold_import()");
    PGconn* gate = env->Db().adminConnect();
    solvane::test::QueryScalar(gate, "SELECT pg_advisory_lock(42)::text");
    auto waiting = [&] {
        return std::stoi(
            S("SELECT COUNT(*) FROM pg_locks l JOIN pg_stat_activity a ON a.pid = l.pid WHERE "
              "NOT l.granted AND l.locktype = 'advisory' AND a.datname = current_database()"));
    };

    manager::CTabletFile f;
    f.Open(path);
    const std::vector<manager::CTabletPerson> unsent = f.ReadUnsent();
    manager::CDBTablet data(&env->Dm().Database);
    std::atomic<bool> imported{false};
    std::string importError;
    std::thread importer([&] {
        try {
            imported = data.Import(unsent, {}, f.Installation()).Adding() == 8;
        } catch (const std::exception& e) {
            importError = e.what();
        }
    });
    ASSERT_TRUE(WaitFor([&] { return waiting() == 1; })) << "the import is held";

    ::setenv("SOLVANE_PG_DBNAME", env->Db().name().c_str(), 1);
    const QString oldCwd = QDir::currentPath();
    QTemporaryDir clientDir;
    QDir::setCurrent(clientDir.path());
    client::CDBMain::Release();
    client::CDBMain::Instance();
    std::atomic<bool> saved{false};
    std::thread trainee([&] {
        client::TDataModuleDB dm;
        client::PlayResult r;
        r.Conditions.TrainingID = 4;
        r.Conditions.Kind1 = 1;
        r.Conditions.Level = 7;
        r.Conditions.Count = 10;
        r.ResultMark = 55;
        r.ResultTime = 4242;
        saved = dm.SaveHistory(kPatient, 0, r);
    });
    const bool clientWaits = WaitFor([&] { return saved || waiting() == 2; });
    EXPECT_TRUE(clientWaits && !saved) << "the client's save waits for the import";
    solvane::test::QueryScalar(gate, "SELECT pg_advisory_unlock(42)::text");
    importer.join();
    trainee.join();
    PQfinish(gate);
    client::CDBMain::Release();
    QDir::setCurrent(oldCwd);
    ::unsetenv("SOLVANE_PG_DBNAME");

    EXPECT_TRUE(imported) << importError;
    EXPECT_TRUE(saved);
    EXPECT_EQ(S("SELECT COUNT(*) || ',' || COUNT(DISTINCT HistoryNo) || ',' || MIN(HistoryNo) || "
                "',' || MAX(HistoryNo) FROM tbl_TrainingHistory WHERE UserID = 10"),
              "8,8,1,8");
    EXPECT_EQ(
        S("SELECT HistoryNo FROM tbl_TrainingHistory WHERE UserID = 10 AND ResultTime = 4242"), "8")
        << "the client's run follows the tablet's";
}

// The screen as a carer reaches it: logged in as admin, "タブレット取込" in
// the left column, the file chosen, brought in. With SOLVANE_GRAB_DIR set the
// main window, the question and the result are saved as pictures (the whole
// screen too when a window manager's display is there).
TEST_F(TabletImport, ReachedFromTheLeftColumnOfTheMainWindow) {
    if (!env) return;
    RecordOnTablet();
    manager::RegisterTabletScreens();
    auto form = std::make_unique<manager::TFormMain>();
    form->show();
    auto pump = [] {
        for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
    };
    pump();
    const QString grabDir = qEnvironmentVariable("SOLVANE_GRAB_DIR");
    auto grab = [&](const char* name) {
        if (grabDir.isEmpty()) return;
        pump();
        form->grab().save(grabDir + "/" + name + ".png");
        if (QGuiApplication::platformName() == QLatin1String("xcb"))
            QGuiApplication::primaryScreen()->grabWindow(0).save(grabDir + "/" + name +
                                                                 "-screen.png");
    };
    EXPECT_TRUE(solvane::test::Type(form->EditUserID, QStringLiteral("admin")));
    EXPECT_TRUE(solvane::test::Type(form->EditPassword, QString::fromStdString(solvane::test::Env(
                                                            "SOLVANE_TEST_ADMIN_PASSWORD"))));
    ctest::Click(form->BitBtnLogin);
    pump();
    auto* button = form->findChild<QPushButton*>("ButtonTablet");
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isVisibleTo(form.get()));
    EXPECT_EQ(button->text(), QStringLiteral("タブレット取込"));
    // The version box names the installation a tablet file must come from.
    ctest::Click(form->BitBtnVersion);
    ASSERT_EQ(rec.Count(), 1u);
    EXPECT_NE(LastBox().find("このシステムの識別子: " + S("SELECT InstallationID FROM "
                                                          "mst_Installation")),
              std::string::npos)
        << LastBox();
    if (!grabDir.isEmpty()) {
        const auto& b = rec.Last();
        auto box = platform::MakeMessageBox(form.get(), b.text, b.caption, b.icon, b.buttons);
        box->show();
        pump();
        box->grab().save(grabDir + "/version-box.png");
    }
    rec.Clear();
    ctest::Click(button);
    pump();
    auto* screen = qobject_cast<manager::TFormTablet*>(form->HostedScreen());
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(form->windowTitle().contains(QStringLiteral("タブレット取込")) ||
                  screen->Caption() == QStringLiteral("タブレット取込"),
              true);
    {
        platform::ScopedFileDialogAnswers answers;
        answers.QueueAnswer(QString::fromStdString(path));
        ctest::Click(screen->BitBtnOpen);
    }
    grab("tablet-preview");
    EXPECT_EQ(screen->ListPreview->topLevelItemCount(), 4);
    rec.QueueAnswer(platform::MsgResult::Yes);
    ctest::Click(screen->BitBtnImport);
    ASSERT_EQ(rec.Count(), 2u);
    if (!grabDir.isEmpty()) {
        for (size_t i = 0; i < 2; ++i) {
            const auto& b = rec.Boxes()[i];
            auto box = platform::MakeMessageBox(form.get(), b.text, b.caption, b.icon, b.buttons);
            box->show();
            pump();
            box->grab().save(grabDir + (i ? "/tablet-result.png" : "/tablet-question.png"));
            if (QGuiApplication::platformName() == QLatin1String("xcb"))
                QGuiApplication::primaryScreen()->grabWindow(0).save(
                    grabDir + (i ? "/tablet-result-screen.png" : "/tablet-question-screen.png"));
        }
    }
    grab("tablet-after");
    EXPECT_EQ(S("SELECT COUNT(*) FROM tbl_TrainingHistory WHERE UserID = 10"), "7");
    form.reset();
}

// db/make-tablet-db over a tablet's file: refused while the file holds
// records the server does not have, naming them and how to bring them back;
// replaced with --discard-unsent, naming what is lost; replaced without a
// word once everything is back.
TEST_F(TabletImport, MakingTheFileAgainRefusesToReplaceUnsentRecords) {
    if (!env) return;
    RecordOnTablet();
    sqlite3_close(db);
    db = nullptr;
    auto make = [&](bool discard, std::string* out) {
        std::vector<std::string> argv{
            "sh",
            "-c",
            "exec \"$0\" \"$@\" 2>&1",
            "env",
            "PGUSER=" + solvane::test::Env("SOLVANE_PG_APPUSER", "velmora"),
            solvane::test::DbDir() + "/make-tablet-db"};
        if (discard) argv.push_back("--discard-unsent");
        for (const std::string& a :
             {std::string("--database"), env->Db().name(), dir.path().toStdString()})
            argv.push_back(a);
        out->clear();
        return solvane::test::RunProgram(argv, out);
    };
    auto bytes = [&] {
        QFile f(QString::fromStdString(path));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray before = bytes();
    std::string out;
    EXPECT_EQ(make(false, &out), 1) << out;
    EXPECT_NE(
        out.find("山田 花子（ユーザーID 10）: トレーニング結果 3 件、指導記録 1 件、読書位置・"
                 "しおり 2 件、指紋 1 件"),
        std::string::npos)
        << out;
    EXPECT_NE(out.find("「タブレット取込」"), std::string::npos) << out;
    EXPECT_NE(out.find("--discard-unsent"), std::string::npos) << out;
    EXPECT_EQ(bytes(), before) << "the file is left as it was";

    // Brought back into a file the import could not mark (read-only, held):
    // the rows the server took are found there by their content; what it
    // refused is still the tablet's alone.
    manager::CDBTablet data(&env->Dm().Database);
    manager::CTabletPlan plan;
    {
        manager::CTabletFile f;
        f.Open(path);
        plan = data.Import(f.ReadUnsent(), {}, f.Installation());
    }
    EXPECT_EQ(make(false, &out), 1) << out;
    EXPECT_EQ(out.find("ユーザーID 10"), std::string::npos) << out;
    EXPECT_EQ(out.find("ユーザーID 13"), std::string::npos) << out;
    EXPECT_NE(out.find("佐藤 一郎（ユーザーID 11）: トレーニング結果 1 件"), std::string::npos)
        << out;
    EXPECT_NE(out.find("鈴木 次郎（ユーザーID 12）: 指紋 1 件"), std::string::npos) << out;

    // Marked, with what was left out and why: named, and no longer in the way.
    {
        manager::CTabletFile f;
        f.Open(path);
        f.RecordSent(plan.Marks, plan.LeftOut);
    }
    EXPECT_EQ(make(false, &out), 0) << out;
    EXPECT_NE(out.find("取り込まなかった記録"), std::string::npos) << out;
    EXPECT_NE(out.find("佐藤 一郎（ユーザーID 11）: トレーニング結果 1 件\n      難易度 99"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("鈴木 次郎（ユーザーID 12）: 指紋 1 件"), std::string::npos) << out;
    EXPECT_EQ(out.find("失われます"), std::string::npos) << out;
    EXPECT_EQ(TabletScalar("SELECT COUNT(*) FROM tbl_TrainingHistory WHERE UserID = 10"), "7")
        << "the new file carries the server's runs, the tablet's among them";
    sqlite3_close(db);
    db = nullptr;
    // A file holding nothing new is made again without a word.
    EXPECT_EQ(make(false, &out), 0) << out;
    EXPECT_EQ(out.find("失われます"), std::string::npos) << out;
    EXPECT_EQ(out.find("取り込まなかった記録"), std::string::npos) << out;

    // A run recorded since is refused until brought back, or lost when told.
    TabletRun(kPatient, 8, 0, "20261213", "101500", 6, 77);
    sqlite3_close(db);
    db = nullptr;
    EXPECT_EQ(make(false, &out), 1) << out;
    EXPECT_EQ(make(true, &out), 0) << out;
    EXPECT_NE(out.find("サーバーにない次の記録は失われます"), std::string::npos) << out;
    EXPECT_NE(out.find("山田 花子（ユーザーID 10）: トレーニング結果 1 件"), std::string::npos)
        << out;

    // A file made before the record of what was sent: its runs are compared
    // with the server's.
    TabletExec("DROP TABLE tbl_TabletSent");
    sqlite3_close(db);
    db = nullptr;
    EXPECT_EQ(make(false, &out), 0) << out;
    TabletExec("DROP TABLE tbl_TabletSent");
    TabletRun(kPatient, 8, 0, "20261212", "101500", 6, 77);
    sqlite3_close(db);
    db = nullptr;
    EXPECT_EQ(make(false, &out), 1) << out;
    EXPECT_NE(out.find("山田 花子（ユーザーID 10）: トレーニング結果 1 件"), std::string::npos)
        << out;
}

// A finger enrolled on the tablet for one patient, and the same finger
// enrolled at the training client for another while the import runs: the
// enrolment waits for the import's holder check and save, then finds the
// finger taken; one finger never logs in two people.
TEST_F(TabletImport, AnEnrolmentOfTheSameFingerMeanwhileWaitsAndIsRefused) {
    if (!env) return;
    TabletExec("INSERT INTO mst_FingerPrint (UserID, No, FingerPrintData) VALUES (10, 1, '" +
               kFingerB + "')");
    sqlite3_close(db);
    db = nullptr;
    // The import stops at its finger's row until the test lets it go on.
    env->Exec(
        "CREATE FUNCTION hold_import() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN IF "
        "NEW.UserID = 10 THEN PERFORM pg_advisory_xact_lock(42); END IF; RETURN NEW; END $$");
    env->Exec(
        "CREATE TRIGGER hold_import BEFORE INSERT ON mst_FingerPrint FOR EACH ROW EXECUTE "
        "FUNCTION hold_import()");
    PGconn* gate = env->Db().adminConnect();
    solvane::test::QueryScalar(gate, "SELECT pg_advisory_lock(42)::text");
    auto waiting = [&] {
        return std::stoi(
            S("SELECT COUNT(*) FROM pg_locks l JOIN pg_stat_activity a ON a.pid = l.pid WHERE "
              "NOT l.granted AND l.locktype = 'advisory' AND a.datname = current_database()"));
    };
    manager::CTabletFile f;
    f.Open(path);
    const std::vector<manager::CTabletPerson> unsent = f.ReadUnsent();
    manager::CDBTablet data(&env->Dm().Database);
    std::atomic<int> added{-1};
    std::string importError;
    std::thread importer([&] {
        try {
            added = data.Import(unsent, {}, f.Installation()).People.front().Add.Fingers;
        } catch (const std::exception& e) {
            importError = e.what();
        }
    });
    ASSERT_TRUE(WaitFor([&] { return waiting() == 1; })) << "the import is held at its save";

    ::setenv("SOLVANE_PG_DBNAME", env->Db().name().c_str(), 1);
    const QString oldCwd = QDir::currentPath();
    QTemporaryDir clientDir;
    QDir::setCurrent(clientDir.path());
    client::CDBMain::Release();
    client::CDBMain::Instance();
    std::atomic<bool> done{false}, saved{false};
    std::thread enrol([&] {
        client::TDataModuleDB dm;
        std::vector<uint8_t> t;
        client::DecodeHexTemplate(Template(2, 900), t);
        saved = dm.SaveFingerprint(kCopier, t.data(), static_cast<int32_t>(t.size()));
        done = true;
    });
    const bool enrolmentWaits = WaitFor([&] { return done || waiting() == 2; });
    EXPECT_TRUE(enrolmentWaits && !done) << "the enrolment waits for the import";
    solvane::test::QueryScalar(gate, "SELECT pg_advisory_unlock(42)::text");
    importer.join();
    enrol.join();
    PQfinish(gate);
    client::CDBMain::Release();
    QDir::setCurrent(oldCwd);
    ::unsetenv("SOLVANE_PG_DBNAME");

    EXPECT_EQ(added, 1) << importError;
    EXPECT_FALSE(saved) << "the finger is the tablet's patient's already";
    EXPECT_EQ(S("SELECT string_agg(UserID::text, ',' ORDER BY UserID) FROM mst_FingerPrint"),
              "10,11");
}

// A file made from another installation (the same numbers, other people) is
// refused before anything is shown under this installation's names, naming
// both installations; nothing is read from it.
TEST_F(TabletImport, AFileOfAnotherInstallationIsRefusedNamingBoth) {
    if (!env) return;
    RecordOnTablet();
    const std::string here = S("SELECT InstallationID FROM mst_Installation");
    ASSERT_FALSE(here.empty());
    EXPECT_EQ(TabletScalar("SELECT InstallationID FROM tbl_TabletOrigin"), here)
        << "make-tablet-db writes the installation into the file";
    TabletExec("UPDATE tbl_TabletOrigin SET InstallationID = 'a-home-elsewhere'");
    sqlite3_close(db);
    db = nullptr;
    const std::string server = Server();
    OpenFile(path);
    ASSERT_EQ(rec.Count(), 1u);
    EXPECT_NE(LastBox().find("別のシステム"), std::string::npos) << LastBox();
    EXPECT_NE(LastBox().find("a-home-elsewhere"), std::string::npos) << LastBox();
    EXPECT_NE(LastBox().find(here), std::string::npos) << LastBox();
    EXPECT_EQ(Screen().ListPreview->topLevelItemCount(), 0);
    EXPECT_FALSE(Screen().BitBtnImport->isEnabled());
    manager::CTabletFile f;
    f.Open(path);
    manager::CDBTablet data(&env->Dm().Database);
    EXPECT_THROW(
        data.Import(f.ReadUnsent(), {}, f.Installation(), manager::CTabletConsent::Everyone()),
        manager::ETabletForeign);
    EXPECT_EQ(Server(), server);
}

// A file without an installation's identity (made before there was one, or
// its row deleted) is a stranger's: nobody is matched unasked, whatever the
// names say. The preview says it cannot tell whose file it is and lists each
// person as the file names them; the import asks about each person apart,
// the file's and the server's name, birth date and login ID side by side,
// いいえ the default. Answered by default, nothing is stored and the
// completion does not say the records are on the server.
TEST_F(TabletImport, AFileWithoutAnIdentityIsAStrangersUntilEachPersonIsConfirmed) {
    if (!env) return;
    RecordOnTablet();
    TabletExec(
        "DROP TABLE tbl_TabletOrigin; UPDATE mst_User SET FamilyName = '別府', FamilyNameKana = "
        "'ベップ' WHERE UserID = 10");
    sqlite3_close(db);
    db = nullptr;
    const std::string server = Server();
    OpenFile(path);
    ASSERT_EQ(rec.Count(), 0u) << LastBox();
    const std::string memo = Screen().MemoRefused->toPlainText().toStdString();
    EXPECT_NE(memo.find("どのシステムで作られたかの記録がありません"), std::string::npos) << memo;
    auto name = [&](int uid) {
        QTreeWidget* l = Screen().ListPreview;
        for (int i = 0; i < l->topLevelItemCount(); ++i)
            if (l->topLevelItem(i)->data(0, Qt::UserRole).toInt() == uid)
                return l->topLevelItem(i)->text(0).toStdString();
        return std::string();
    };
    EXPECT_EQ(name(kPatient), "別府 花子（ファイルの氏名・未確認）");
    EXPECT_EQ(name(kHolder), "佐藤 一郎（ファイルの氏名・未確認）")
        << "the same names match nobody";
    auto personBox = [&](int uid) -> const platform::RecordedMessageBox* {
        for (const platform::RecordedMessageBox& b : rec.Boxes())
            if (b.text.contains(QStringLiteral("ユーザーID %1\n").arg(uid))) return &b;
        return nullptr;
    };

    // Every answer left to its default.
    rec.Clear();
    rec.QueueAnswer(platform::MsgResult::Yes);
    ctest::Click(Screen().BitBtnImport);
    for (const int uid : {kPatient, kHolder, kCopier, kDeleted}) {
        SCOPED_TRACE(uid);
        const platform::RecordedMessageBox* b = personBox(uid);
        ASSERT_NE(b, nullptr) << BoxLog();
        EXPECT_EQ(platform::DefaultAnswer(b->buttons, b->defaultButton), platform::MsgResult::No);
    }
    const std::string asked = personBox(kPatient)->text.toStdString();
    EXPECT_NE(asked.find("ファイル: 別府 花子（ベップ ハナコ）、生年月日 1940/03/15、ログインID "
                         "yamada"),
              std::string::npos)
        << asked;
    EXPECT_NE(asked.find("サーバー: 山田 花子（ヤマダ ハナコ）、生年月日 1940/03/15、ログインID "
                         "yamada"),
              std::string::npos)
        << asked;
    EXPECT_EQ(Server(), server) << "nothing stored by default";
    EXPECT_EQ(LastBox().find("サーバーにあります"), std::string::npos) << LastBox();

    // はい for the patient alone: only their rows come in.
    rec.Clear();
    rec.QueueAnswer(platform::MsgResult::Yes);
    rec.QueueAnswer(platform::MsgResult::Yes);  // the patient, asked first
    ctest::Click(Screen().BitBtnImport);
    EXPECT_NE(Server(), server);
    EXPECT_EQ(S("SELECT COUNT(*) FROM tbl_TrainingHistory WHERE UserID = 10"), "7");
    EXPECT_EQ(S("SELECT COUNT(*) FROM tbl_TrainingHistory WHERE UserID = 13"), "0");
    EXPECT_EQ(S("SELECT COUNT(*) FROM mst_FingerPrint WHERE UserID = 12"), "0");
}

// A person whose record differs from the one the file carries is shown with
// both and asked about: "いいえ" leaves their rows out (recorded in the file
// as left out), "はい" brings them in.
TEST_F(TabletImport, APersonWhoseRecordChangedIsShownOldAndNewAndAskedAbout) {
    if (!env) return;
    struct Case {
        const char* what;
        const char* server;  // done to the server after the file was made
        const char* file;    // done to the file
        const char* fileShows;
        const char* serverShows;
    };
    const Case cases[] = {
        {"the birth date corrected on the server",
         "UPDATE mst_User SET Birthday = '19410315' WHERE UserID = 10", "", "生年月日 1940/03/15",
         "生年月日 1941/03/15"},
        {"the name corrected on the server", "UPDATE mst_User SET Name = '華子' WHERE UserID = 10",
         "", "山田 花子（", "山田 華子（"},
    };
    const std::string pristine = Server();
    const std::string runsBefore = RunsOf(kPatient);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (db) sqlite3_close(db);
        db = nullptr;
        // The file made again as the set-up made it: before the server's
        // fourth run and second session, while 加藤 was still there.
        QFile::remove(QString::fromStdString(path));
        env->Exec("DELETE FROM tbl_TrainingHistory WHERE UserID = 10 AND HistoryNo = 4");
        env->Exec("DELETE FROM tbl_TrainingGroupHistory WHERE UserID = 10 AND GroupHistoryNo = 2");
        env->Exec("UPDATE mst_User SET Deleted = false WHERE UserID = 13");
        solvane::test::MakeTabletDbFrom(dir.path().toStdString(), env->Db().name());
        ServerSession(kPatient, 2);
        ServerRun(kPatient, 4, 2);
        env->Exec("UPDATE mst_User SET Deleted = true WHERE UserID = 13");
        RecordOnTablet();
        if (*c.file) TabletExec(c.file);
        sqlite3_close(db);
        db = nullptr;
        if (*c.server) env->Exec(c.server);
        rec.Clear();
        OpenFile(path);
        ASSERT_EQ(rec.Count(), 0u) << LastBox();
        const std::string memo = Screen().MemoRefused->toPlainText().toStdString();
        // The line that starts with the label, to its end.
        auto line = [&](const std::string& label) {
            const size_t at = memo.find(label);
            return at == std::string::npos ? std::string()
                                           : memo.substr(at, memo.find('\n', at) - at);
        };
        EXPECT_NE(line("ファイル: ").find(c.fileShows), std::string::npos) << memo;
        EXPECT_NE(line("サーバー: ").find(c.serverShows), std::string::npos) << memo;
        EXPECT_EQ(Row(kPatient), "3 1 2 1 －") << "what they would bring";

        rec.QueueAnswer(platform::MsgResult::Yes);
        rec.QueueAnswer(platform::MsgResult::No);
        ctest::Click(Screen().BitBtnImport);
        ASSERT_EQ(rec.Count(), 3u);
        EXPECT_NE(rec.Boxes()[1].text.toStdString().find(c.serverShows), std::string::npos)
            << rec.Boxes()[1].text.toStdString();
        if (const QString grab = qEnvironmentVariable("SOLVANE_GRAB_DIR"); !grab.isEmpty()) {
            const auto& b = rec.Boxes()[1];
            auto box = platform::MakeMessageBox(&Screen(), b.text, b.caption, b.icon, b.buttons);
            box->show();
            box->grab().save(grab + "/tablet-changed-person.png");
            Screen().grab().save(grab + "/tablet-changed-preview.png");
        }
        EXPECT_EQ(RunsOf(kPatient), runsBefore) << "nothing of theirs stored unasked";
        EXPECT_EQ(TabletScalar("SELECT COUNT(*) FROM tbl_TabletLeftOut WHERE UserID = 10"), "7");

        rec.Clear();
        rec.QueueAnswer(platform::MsgResult::Yes);
        rec.QueueAnswer(platform::MsgResult::Yes);
        ctest::Click(Screen().BitBtnImport);
        ASSERT_EQ(rec.Count(), 3u);
        EXPECT_EQ(S("SELECT COUNT(*) FROM tbl_TrainingHistory WHERE UserID = 10"), "7");
        EXPECT_EQ(TabletScalar("SELECT COUNT(*) FROM tbl_TabletLeftOut WHERE UserID = 10"), "0");

        // Back as it was for the next case.
        screen.reset();
        env->Exec("DELETE FROM tbl_TrainingHistory WHERE UserID = 10 AND HistoryNo > 4");
        env->Exec("DELETE FROM tbl_TrainingHistory WHERE UserID = 13");
        env->Exec("DELETE FROM tbl_TrainingGroupHistory WHERE UserID = 10 AND GroupHistoryNo > 2");
        env->Exec("DELETE FROM tbl_ReadingTextPos");
        env->Exec("DELETE FROM mst_FingerPrint WHERE UserID <> 11");
        env->Exec(
            "UPDATE mst_User SET FamilyName = '山田', Name = '花子', Birthday = '19400315' WHERE "
            "UserID = 10");
        ASSERT_EQ(Server(), pristine);
    }
}

// Rows dated after today are each offered with a choice of their own, in
// the screen's list: kept as dated, dated today, or left out (the default).
// A row left out stays in the file, recorded with its reason, and is offered
// again at the next reading.
TEST_F(TabletImport, RowsDatedAfterTodayAreDecidedOneByOne) {
    if (!env) return;
    RecordOnTablet();
    TabletExec(
        "INSERT INTO tbl_TrainingGroupHistory (UserID, TrainingDate, TrainingTime, "
        "GroupHistoryNo, TrainingGroupID, TrainerUserID, TrainingSecond, ResultMark, BrainAge, "
        "Comment) VALUES (10, '20270105', '090000', 3, 0, 2, 600, 0, 0, '')");
    TabletRun(kPatient, 7, 3, "20270105", "091000", 6, 70);
    TabletRun(kPatient, 8, 0, "20261221", "080000", 7, 71);
    sqlite3_close(db);
    db = nullptr;
    ASSERT_TRUE(solvane::test::ShownAndExposed(&Screen()));
    OpenFile(path);
    ASSERT_EQ(rec.Count(), 0u) << LastBox();
    const std::string memo = Screen().MemoRefused->toPlainText().toStdString();
    EXPECT_EQ(memo.find("結果 2026/12/11"), std::string::npos) << "today's past stays unnamed";
    QTreeWidget* dated = Screen().ListDated;
    ASSERT_TRUE(dated->isVisible());
    struct Case {
        const char* label;
        int choice;  // steps down the list of choices: 0 取り込まない, 1 この日付のまま, 2
                     // 今日の日付に直す
    } const cases[] = {
        {"指導記録 2027/01/05 09:00", 2},
        {"結果 2027/01/05 09:10", 1},
        {"結果 2026/12/21 08:00", 0},
    };
    ASSERT_EQ(dated->topLevelItemCount(), 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_NE(memo.find(c.label), std::string::npos) << memo;
        mtest::ChooseDated(dated, QString::fromUtf8(c.label), c.choice);
    }
    ImportNow();
    ASSERT_EQ(rec.Count(), 2u) << BoxLog();
    EXPECT_EQ(S("SELECT string_agg(TrainingDate || ' ' || TrainingTime, ',' ORDER BY "
                "GroupHistoryNo) FROM tbl_TrainingGroupHistory WHERE UserID = 10 AND "
                "GroupHistoryNo > 2"),
              "20261210 090500,20261220 090000")
        << "the session dated today";
    EXPECT_EQ(S("SELECT string_agg(TrainingDate || '/' || GroupHistoryNo, ',' ORDER BY HistoryNo) "
                "FROM tbl_TrainingHistory WHERE UserID = 10 AND TrainingDate > '20261220'"),
              "20270105/4")
        << "the run kept as dated, in its session; the one left out not stored";
    EXPECT_NE(LastBox().find("結果 2026/12/21 08:00"), std::string::npos) << LastBox();
    {
        // What the file's maker tells before it replaces the file.
        manager::CTabletFile f;
        f.Open(path);
        std::vector<manager::CTabletLeftOut> out;
        for (const manager::CTabletLeftOut& l : f.LeftOut())
            if (l.UserID == kPatient) out.push_back(l);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].Kind + " " + std::to_string(out[0].LocalNo) + " " + out[0].Reason,
                  "run 8 今日より後の日付のため、取り込まないことを選びました。");
    }
    // Read again: the row left out is offered again, to be decided.
    ASSERT_EQ(dated->topLevelItemCount(), 1);
    EXPECT_TRUE(
        dated->topLevelItem(0)->text(1).startsWith(QStringLiteral("結果 2026/12/21 08:00")));
}

// What the server holds as NULL and the tablet's file as empty or 0 is the
// same row: nothing is added again.
TEST_F(TabletImport, NullOnTheServerIsTheFilesEmptyValue) {
    if (!env) return;
    env->Exec(
        "UPDATE tbl_TrainingGroupHistory SET Comment = NULL, TrainingSecond = NULL WHERE UserID = "
        "10 AND GroupHistoryNo = 1");
    env->Exec(
        "UPDATE tbl_TrainingHistory SET Kind2 = NULL, Speed = NULL, ResultNotAnswer = NULL WHERE "
        "UserID = 10 AND HistoryNo = 1");
    solvane::test::MakeTabletDbFrom(dir.path().toStdString(), env->Db().name());
    // A copy whose record of what was sent was lost: found by content alone.
    TabletExec("DELETE FROM tbl_TabletSent");
    sqlite3_close(db);
    db = nullptr;
    manager::CTabletFile f;
    f.Open(path);
    const std::vector<manager::CTabletPerson> unsent = f.ReadUnsent();
    ASSERT_FALSE(unsent.empty());
    manager::CDBTablet data(&env->Dm().Database);
    const std::string server = Server();
    const manager::CTabletPlan plan = data.Import(unsent, {}, f.Installation());
    EXPECT_EQ(plan.Adding(), 0) << manager::TabletPlanText(plan, true);
    EXPECT_EQ(Server(), server);
}

// The import runs off the window's thread: while it is held at its first
// row the window goes on (its timers fire), and 中止 ends it with the server
// and the file as they were.
TEST_F(TabletImport, CancelWhileStoringLeavesServerAndFileAsTheyWere) {
    if (!env) return;
    RecordOnTablet();
    sqlite3_close(db);
    db = nullptr;
    env->Exec(
        "CREATE FUNCTION hold_import() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN IF "
        "NEW.TrainingSecond = 1812 THEN PERFORM pg_advisory_xact_lock(42); END IF; RETURN NEW; "
        "END $$");
    env->Exec(
        "CREATE TRIGGER hold_import BEFORE INSERT ON tbl_TrainingGroupHistory FOR EACH ROW "
        "EXECUTE FUNCTION hold_import()");
    OpenFile(path);
    ASSERT_EQ(rec.Count(), 0u) << LastBox();
    const std::string server = Server();
    const std::string content = TabletContent();
    const std::string sent = TabletScalar("SELECT COUNT(*) FROM tbl_TabletSent");
    sqlite3_close(db);
    db = nullptr;

    PGconn* gate = env->Db().adminConnect();
    solvane::test::QueryScalar(gate, "SELECT pg_advisory_lock(42)::text");
    bool cancelled = false;
    int ticks = 0;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        ++ticks;
        if (cancelled || !Screen().ButtonCancel->isVisible()) return;
        const std::string held =
            S("SELECT COUNT(*) FROM pg_locks l JOIN pg_stat_activity a ON a.pid = l.pid WHERE NOT "
              "l.granted AND l.locktype = 'advisory' AND a.datname = current_database()");
        if (held != "1") return;
        // As a person's press arrives: at the button's place on the window.
        ASSERT_TRUE(solvane::test::Press(Screen().ButtonCancel));
        cancelled = true;
        solvane::test::QueryScalar(gate, "SELECT pg_advisory_unlock(42)::text");
    });
    poll.start();
    Screen().show();
    ImportNow();
    poll.stop();
    PQfinish(gate);
    EXPECT_TRUE(cancelled) << "the window took 中止 while the import was held";
    EXPECT_GT(ticks, 1);
    ASSERT_EQ(rec.Count(), 2u);
    EXPECT_NE(LastBox().find("取り込みを中止しました。"), std::string::npos) << LastBox();
    EXPECT_EQ(Server(), server);
    EXPECT_EQ(TabletContent(), content);
    EXPECT_EQ(TabletScalar("SELECT COUNT(*) FROM tbl_TabletSent"), sent);
    EXPECT_EQ(Row(kPatient), "3 1 2 1 －") << "still to be brought in";
}

// Every value is bounded as the client bounds it: a guided session whose
// comment the client could never have saved (10 MB; the client takes 400
// characters beside its lines of times) is named with its row and left out,
// with its runs; a comment of 400 characters comes in.
TEST_F(TabletImport, ACommentLongerThanTheClientTakesIsRefusedNamingTheRow) {
    if (!env) return;
    struct Case {
        const char* what;
        const char* comment;  // SQL
        bool stored;
        std::string says;
    } const cases[] = {
        {"10 MB", "replace(hex(zeroblob(5000000)), '0', 'a')", false,
         "指導記録 2026/12/12 09:00: コメントが 10000000 文字あります（400 文字までです）。"},
        {"400 characters and the times",
         "replace(hex(zeroblob(200)), '0', 'あ') || char(13, 10) || '[--TeachStartStopTime--],09,"
         "00,00,09,30,00' || char(13, 10)",
         true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TabletExec("DELETE FROM tbl_TrainingGroupHistory WHERE GroupHistoryNo = 7");
        TabletExec("DELETE FROM tbl_TrainingHistory WHERE HistoryNo = 7");
        TabletExec(
            std::string("INSERT INTO tbl_TrainingGroupHistory (UserID, TrainingDate, "
                        "TrainingTime, GroupHistoryNo, TrainingGroupID, TrainerUserID, "
                        "TrainingSecond, ResultMark, BrainAge, Comment) VALUES (10, '20261212', "
                        "'090000', 7, 0, 2, 1800, 0, 0, ") +
            c.comment + ")");
        TabletRun(kPatient, 7, 7, "20261212", "091000", 3, 80);
        sqlite3_close(db);
        db = nullptr;
        rec.Clear();
        OpenFile(path);
        ASSERT_EQ(rec.Count(), 0u) << LastBox();
        const std::string memo = Screen().MemoRefused->toPlainText().toStdString();
        EXPECT_EQ(memo.find(c.says) != std::string::npos && !c.says.empty(), !c.stored) << memo;
        ImportNow();
        EXPECT_EQ(S("SELECT COUNT(*) FROM tbl_TrainingGroupHistory WHERE UserID = 10 AND "
                    "TrainingDate = '20261212'"),
                  c.stored ? "1" : "0");
        EXPECT_EQ(S("SELECT COUNT(*) FROM tbl_TrainingHistory WHERE UserID = 10 AND "
                    "TrainingDate = '20261212'"),
                  c.stored ? "1" : "0")
            << "the session's run goes with it";
    }
}

// Closing the window while the import stores (held at its first row) asks
// first, いいえ the default: はい stops the work and the window stays, saying
// so, until the work has ended with nothing stored, then closes; いいえ lets
// the work go on to its end and the window stays open.
TEST_F(TabletImport, ClosingTheWindowMidImportAsksAndWaitsForTheWork) {
    if (!env) return;
    RecordOnTablet();
    sqlite3_close(db);
    db = nullptr;
    env->Exec(
        "CREATE FUNCTION hold_import() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN IF "
        "NEW.TrainingSecond = 1812 THEN PERFORM pg_advisory_xact_lock(42); END IF; RETURN NEW; "
        "END $$");
    env->Exec(
        "CREATE TRIGGER hold_import BEFORE INSERT ON tbl_TrainingGroupHistory FOR EACH ROW "
        "EXECUTE FUNCTION hold_import()");
    const std::string server = Server();
    struct Case {
        platform::MsgResult answer;
        bool stored, closed;
        std::string button;  // 中止 while the work goes on
    };
    for (const Case& c : {Case{platform::MsgResult::Yes, false, true, "中止しています…"},
                          Case{platform::MsgResult::No, true, false, "中止"}}) {
        SCOPED_TRACE(c.answer == platform::MsgResult::Yes ? "はい" : "いいえ");
        screen.reset();
        rec.Clear();
        OpenFile(path);
        ASSERT_EQ(rec.Count(), 0u) << LastBox();
        PGconn* gate = env->Db().adminConnect();
        solvane::test::QueryScalar(gate, "SELECT pg_advisory_lock(42)::text");
        bool asked = false, stayed = false;
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (asked || !Screen().ButtonCancel->isVisible()) return;
            if (S("SELECT COUNT(*) FROM pg_locks l JOIN pg_stat_activity a ON a.pid = l.pid "
                  "WHERE NOT l.granted AND l.locktype = 'advisory' AND a.datname = "
                  "current_database()") != "1")
                return;
            asked = true;
            rec.QueueAnswer(c.answer);
            // As the window manager's close (alt+F4) arrives.
            Screen().windowHandle()->close();
            stayed = Screen().isVisible();
            EXPECT_EQ(Screen().ButtonCancel->text().toStdString(), c.button);
            solvane::test::QueryScalar(gate, "SELECT pg_advisory_unlock(42)::text");
        });
        poll.start();
        ASSERT_TRUE(solvane::test::ShownAndExposed(&Screen()));
        ImportNow();
        poll.stop();
        PQfinish(gate);
        ASSERT_TRUE(asked);
        EXPECT_TRUE(stayed) << "the window stays while the work runs";
        ASSERT_GE(rec.Count(), 3u) << BoxLog();
        const platform::RecordedMessageBox& question = rec.Boxes()[1];
        EXPECT_NE(question.text.toStdString().find("中止してウィンドウを閉じますか"),
                  std::string::npos)
            << BoxLog();
        EXPECT_EQ(platform::DefaultAnswer(question.buttons, question.defaultButton),
                  platform::MsgResult::No);
        EXPECT_EQ(Server() != server, c.stored) << LastBox();
        EXPECT_EQ(LastBox().find("取り込みを中止しました。") != std::string::npos, !c.stored)
            << LastBox();
        QTRY_COMPARE_WITH_TIMEOUT(Screen().isHidden(), c.closed, 5000);
        EXPECT_TRUE(Screen().BitBtnOpen->isEnabled()) << "the controls take input again";
    }
}

// The tablet's file is taken only as the account's own regular file in a
// folder no other account may change, never through a link; a pipe is told
// as a pipe, a file another program holds as held, by that program. Nothing
// is listed.
TEST_F(TabletImport, AFileNotTheAccountsOwnOrHeldIsNamedAsWhatItIs) {
    if (!env) return;
    const std::string link = dir.path().toStdString() + "/link.db";
    const std::string pipe = dir.path().toStdString() + "/pipe.db";
    const std::string shared = dir.path().toStdString() + "/shared";
    QProcess holder;
    // Real accounts of this machine, made for the probe.
    const std::vector<solvane::test::OtherAccount>& others = solvane::test::OtherAccounts();
    ASSERT_EQ(others.size(), 2u) << "the accounts of the probe are made by root (useradd)";
    const solvane::test::OtherAccount &a = others[0], &b = others[1];
    struct Case {
        const char* what;
        std::function<std::string()> make;  // the file to choose
        std::string says;
    } const cases[] = {
        {"another account's file",
         [&] { return chown(path.c_str(), a.Uid, a.Gid) == 0 ? path : ""; },
         "別のアカウントのファイルです。"},
        {"a link to the account's own file",
         [&] { return symlink(path.c_str(), link.c_str()) == 0 ? link : ""; },
         "シンボリックリンクです。"},
        {"a link to another account's file",
         [&] {
             return chown(path.c_str(), b.Uid, b.Gid) == 0 &&
                            symlink(path.c_str(), link.c_str()) == 0
                        ? link
                        : "";
         },
         "シンボリックリンクです。"},
        {"a named pipe", [&] { return mkfifo(pipe.c_str(), 0600) == 0 ? pipe : ""; },
         "名前付きパイプ（FIFO）です。"},
        {"in a folder others may change",
         [&] {
             std::filesystem::create_directories(shared);
             std::filesystem::permissions(shared, std::filesystem::perms::all);
             std::filesystem::copy_file(path, shared + "/velmora.db");
             return shared + "/velmora.db";
         },
         "フォルダ「" + shared + "」"},
        {"held by another program",
         [&] {
             holder.start("sqlite3", {QString::fromStdString(path)});
             if (!holder.waitForStarted()) return std::string();
             holder.write("BEGIN EXCLUSIVE;\nSELECT 'held';\n");
             if (!holder.waitForReadyRead(30000) || holder.readAll().trimmed() != "held")
                 return std::string();
             return path;
         },
         "」は、ほかのプログラム「sqlite3」（プロセス "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string chosen = c.make();
        ASSERT_FALSE(chosen.empty());
        rec.Clear();
        OpenFile(chosen);
        ASSERT_EQ(rec.Count(), 1u);
        EXPECT_NE(LastBox().find("ファイル「" + chosen + "」"), std::string::npos) << LastBox();
        EXPECT_NE(LastBox().find(c.says), std::string::npos) << LastBox();
        EXPECT_EQ(Screen().ListPreview->topLevelItemCount(), 0);
        EXPECT_TRUE(Screen().EditFile->text().isEmpty());
        ASSERT_EQ(chown(path.c_str(), geteuid(), getegid()), 0);
        std::filesystem::remove(link);
        std::filesystem::remove(pipe);
        std::filesystem::remove_all(shared);
    }
    holder.write(".quit\n");
    holder.closeWriteChannel();
    ASSERT_TRUE(holder.waitForFinished(30000));
    // The same file, its own again and let go, is read.
    rec.Clear();
    OpenFile(path);
    EXPECT_EQ(rec.Count(), 0u) << LastBox();
    EXPECT_EQ(Screen().EditFile->text().toStdString(), path);
}

// A tablet file whose pages were overwritten in the middle (a card that
// failed, a copy cut off): the rows that can still be read are previewed and
// brought in, and the carer is told how many rows of which kind could not be
// read, in the preview and in the completion.
TEST_F(TabletImport, ADamagedFilesReadableRowsAreBroughtInAndTheRestNamed) {
    if (!env) return;
    TabletExec(
        "WITH RECURSIVE g(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM g WHERE n < 2000) INSERT "
        "INTO tbl_TrainingHistory (UserID, TrainingDate, TrainingTime, HistoryNo, TrainingID, "
        "GroupHistoryNo, TrainingGroupID, TrainerUserID, TrainingSecond, Kind1, Kind2, Level, "
        "Speed, Count, Loop, LoopCondition, LevelupLevel, LevelupSpeed, ResultMark, ResultTime, "
        "ResultAnswer, ResultUnAnswer, ResultNotAnswer) SELECT 10, '20261201', "
        "printf('%02d%02d%02d', "
        "n / 3600, (n / 60) % 60, n % 60), 3 + n, 4, 0, 0, 0, 0, 2, 0, 3, 0, 10, 0, 0, 0, 0, 70, "
        "20000 + n, 8, 0, 2 FROM g");
    // Two leaf pages of the runs in the middle of the file, and the rows on them.
    const int pageSize = std::stoi(TabletScalar("PRAGMA page_size"));
    std::vector<std::pair<int, int>> leaves;  // page number, rows on it
    {
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(Tablet(),
                                     "SELECT pageno, ncell FROM dbstat WHERE name = "
                                     "'tbl_TrainingHistory' AND pagetype = 'leaf' ORDER BY pageno",
                                     -1, &st, nullptr),
                  SQLITE_OK);
        while (sqlite3_step(st) == SQLITE_ROW)
            leaves.emplace_back(sqlite3_column_int(st, 0), sqlite3_column_int(st, 1));
        sqlite3_finalize(st);
    }
    ASSERT_GT(leaves.size(), 10u);
    sqlite3_close(db);
    db = nullptr;
    int lost = 0;
    {
        QFile f(QString::fromStdString(path));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        for (size_t i = leaves.size() / 2; i < leaves.size() / 2 + 2; ++i) {
            ASSERT_TRUE(f.seek(static_cast<qint64>(leaves[i].first - 1) * pageSize));
            ASSERT_EQ(f.write(QByteArray(pageSize, '\xFF')), pageSize);
            lost += leaves[i].second;
        }
    }
    ASSERT_GT(lost, 0);
    const int readable = 2000 - lost;
    const std::string told = "トレーニング結果 " + std::to_string(lost) + " 件";

    OpenFile(path);
    ASSERT_EQ(rec.Count(), 0u) << LastBox();
    const std::string memo = Screen().MemoRefused->toPlainText().toStdString();
    EXPECT_NE(memo.find("ファイルに壊れている部分があり、次の記録は読み込めませんでした"),
              std::string::npos)
        << memo;
    EXPECT_NE(memo.find(told), std::string::npos) << memo;
    EXPECT_EQ(memo.find("malformed"), std::string::npos) << memo;
    EXPECT_EQ(Row(kPatient).substr(0, Row(kPatient).find(' ')), std::to_string(readable))
        << Row(kPatient);
    ASSERT_TRUE(Screen().BitBtnImport->isEnabled());
    if (const QString grab = qEnvironmentVariable("SOLVANE_GRAB_DIR"); !grab.isEmpty())
        Screen().grab().save(grab + "/tablet-damaged-preview.png");

    ImportNow();
    ASSERT_EQ(rec.Count(), 2u) << BoxLog();
    EXPECT_NE(LastBox().find(told), std::string::npos) << LastBox();
    // Every readable run once, each one the file holds, numbered after the server's.
    const std::string tablets =
        " FROM tbl_TrainingHistory WHERE UserID = 10 AND ResultTime BETWEEN "
        "20001 AND 22000";
    EXPECT_EQ(S("SELECT COUNT(*)" + tablets), std::to_string(readable));
    EXPECT_EQ(S("SELECT COUNT(DISTINCT ResultTime)" + tablets +
                " AND TrainingDate = '20261201' AND ResultTime - 20000 = "
                "CAST(substr(TrainingTime, 1, 2) AS integer) * 3600 + CAST(substr(TrainingTime, "
                "3, 2) AS integer) * 60 + CAST(substr(TrainingTime, 5, 2) AS integer)"),
              std::to_string(readable))
        << "runs as the file has them";
    EXPECT_EQ(S("SELECT MIN(HistoryNo)" + tablets), "5");
}

// A copy of the file cut short: what the pages left whole hold is offered and brought in as for a
// file with damaged pages, the cut named; the cut file is never written (writing would make its
// missing pages anew). Cut at 99 % of its bytes (only index pages lost: every run is still
// there) and through the runs' last page.
TEST_F(TabletImport, AFileCutShortHasItsReadableRowsBroughtInAndTheCutNamed) {
    if (!env) return;
    TabletExec(
        "WITH RECURSIVE g(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM g WHERE n < 2000) INSERT "
        "INTO tbl_TrainingHistory (UserID, TrainingDate, TrainingTime, HistoryNo, TrainingID, "
        "GroupHistoryNo, TrainingGroupID, TrainerUserID, TrainingSecond, Kind1, Kind2, Level, "
        "Speed, Count, Loop, LoopCondition, LevelupLevel, LevelupSpeed, ResultMark, ResultTime, "
        "ResultAnswer, ResultUnAnswer, ResultNotAnswer) SELECT 10, '20261201', "
        "printf('%02d%02d%02d', n / 3600, (n / 60) % 60, n % 60), 3 + n, 4, 0, 0, 0, 0, 2, 0, 3, "
        "0, 10, 0, 0, 0, 0, 70, 20000 + n, 8, 0, 2 FROM g");
    const qint64 pageSize = std::stoi(TabletScalar("PRAGMA page_size"));
    const qint64 size = std::stoi(TabletScalar("PRAGMA page_count")) * pageSize;
    const qint64 lastRunsPage = std::stoi(TabletScalar(
        "SELECT MAX(pageno) FROM dbstat WHERE name = 'tbl_TrainingHistory' AND pagetype = 'leaf'"));
    // The runs on pages a cut reaches are lost; a page cut through is lost whole.
    auto lostAt = [&](qint64 cut) {
        return std::stoi(TabletScalar(
            "SELECT COALESCE(SUM(ncell), 0) FROM dbstat WHERE name = 'tbl_TrainingHistory' AND "
            "pagetype = 'leaf' AND pageno * " +
            std::to_string(pageSize) + " > " + std::to_string(cut)));
    };
    const qint64 cuts[] = {size * 99 / 100, (lastRunsPage - 1) * pageSize + pageSize / 2};
    int lost[2];
    for (int i = 0; i < 2; ++i) lost[i] = lostAt(cuts[i]);
    ASSERT_GT(lost[1], 0);
    sqlite3_close(db);
    db = nullptr;
    const QString file = QString::fromStdString(path), whole = file + ".whole";
    ASSERT_TRUE(QFile::copy(file, whole));
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE("cut at byte " + std::to_string(cuts[i]) + " of " + std::to_string(size));
        screen.reset();
        rec.Clear();
        env->Exec("DELETE FROM tbl_TrainingHistory WHERE UserID = 10 AND ResultTime > 20000");
        QFile::remove(file);
        ASSERT_TRUE(QFile::copy(whole, file));
        ASSERT_TRUE(QFile::resize(file, cuts[i]));
        const QByteArray before = [&] {
            QFile f(file);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        const int readable = 2000 - lost[i];

        OpenFile(path);
        ASSERT_EQ(rec.Count(), 0u) << LastBox();
        const std::string memo = Screen().MemoRefused->toPlainText().toStdString();
        const char* const told = "ファイルが途中で切れています";
        EXPECT_NE(memo.find(told), std::string::npos) << memo;
        EXPECT_EQ(Row(kPatient).substr(0, Row(kPatient).find(' ')), std::to_string(readable))
            << Row(kPatient) << "\n"
            << memo;
        ASSERT_TRUE(Screen().BitBtnImport->isEnabled());

        ImportNow();
        EXPECT_EQ(S("SELECT COUNT(*) FROM tbl_TrainingHistory WHERE UserID = 10 AND ResultTime "
                    "BETWEEN 20001 AND 22000"),
                  std::to_string(readable))
            << BoxLog();
        EXPECT_NE(LastBox().find(told), std::string::npos) << LastBox();
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_TRUE(f.readAll() == before) << "the cut file was written";
    }
}
