// The import page: reading a file, the questions and checks, and storing it
// in another installation in one transaction.
#include <sys/stat.h>

#include <QElapsedTimer>
#include <QLabel>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

#include "manager/content/_formtraining.h"
#include "manager/content/_formtrainingdetail.h"
#include "platform/Clock.h"
#include "platform/CommaText.h"
#include "platform/Cp932.h"
#include "tests/manager/Datedchoice.h"
#include "tests/manager/exchange/Exchangefixture.h"
#include "tests/support/PersonInput.h"
#include "tests/support/ServerProxy.h"
#include "tests/support/Windowclick.h"

using manager::CUserDataExchange;
using manager::CUserDataHeader;
using V = std::vector<std::string>;
using ctest::Composite;
using platform::MsgResult;

namespace {

using xtest::kHash;
const char kDone[] = "処理が完了しました。";
const char kE002[] = "データベースエラーが発生しました。";
const char kRefused[] = "このファイルはインポートできません。何も登録していません。\n\n";

// The box that refuses a file, naming each failure on a line.
std::string Refusal(std::initializer_list<std::string> lines) {
    std::string text = kRefused;
    for (const auto& l : lines) text += "  - " + l + "\n";
    return text +
           "\nファイルを作成したシステムで該当項目を修正し、もう一度エクスポートしてください。";
}
bool IsRefusal(const std::string& box) { return box.rfind(kRefused, 0) == 0; }

// The user record of 山田 花子 as a file carries it.
V UserRecord(const std::string& login = "yamada") {
    return {login, kHash, "", "ヤマダ", "ハナコ", "山田", "花子", "19400315", "2", "3", "",
            "0",   "",    "", "",       "",       "",     "",     "0",        "0", "2", "3"};
}

// A run of クリック１２３ (levels only; its count is the client's own).
V RunRecord(const std::string& date, const std::string& no, const std::string& mark) {
    return {date, "093000", no,  "1", "60", "0",    "0", "1", "0", "10",
            "0",  "0",      "0", "0", mark, "4200", "8", "0", "2"};
}

class ExchangeImport : public xtest::ExchangeTest {
protected:
    // Patient 10 of a first installation with photo, fingerprint, a
    // three-item own menu, runs and written tests, exported to Path(); then
    // a second installation with the same institution 1.
    void MakeFile(int runs) {
        AddPatient(10, "yamada");
        AddPhoto(10);
        AddFinger(10, xtest::FingerHex(1));
        env->Exec(std::string("UPDATE mst_User SET Passwd = '") + kHash +
                  "', TextFontSize = 3, SchoolEducation = 3, DominantHand = 2 WHERE UserID = 10");
        AddOwnMenu(10, 50,
                   {"1, 0, 0, 1, 0, 0, 0, 1", "2, 0, 0, 2, 1, 15, 0, 1", "6, 1, 0, 3, 2, 0, 0, 1"});
        AddRuns(10, runs);
        AddWriteTest(1, 10, "20240301", 1, 25,
                     "E'一行目\\r\\n[--MMSEDetailScore--],5,6,6,5\\r\\n'");
        AddWriteTest(2, 10, "20240401", 2, 40, "''");
        runs_ = RunsOf(10);
        // Elsewhere the tests are under no institution: A's number means nothing there.
        tests_ = S(
            "SELECT string_agg(concat_ws(' ', WriteTestDate, WriteTestID, 0, ResultMark, Comment), "
            "';' ORDER BY WriteTestDate, No) FROM tbl_WriteTestHistory WHERE UserID = 10");
        Export(10, Path());
        ASSERT_EQ(LastBox(), kDone);
        rec.Clear();
        SwitchDatabase();
        AddInstitution(1, "A01", "あおば苑");
    }
    // A file written record by record.
    void WriteFile(const std::string& path, const CUserDataHeader& h,
                   const std::vector<V>& records) {
        CUserDataExchange x;
        ASSERT_TRUE(x.OpenWrite(path, h));
        for (const V& r : records) ASSERT_TRUE(x.WriteRecord(r));
    }
    int UserOf(const std::string& login) {
        return std::stoi(S("SELECT UserID FROM mst_User WHERE LoginID = '" + login + "'"));
    }
    // Presses "インポート" while no file dialog may open.
    void ImportNoDialog(const QString& login, int institution = 1,
                        std::initializer_list<MsgResult> answers = {}) {
        platform::ScopedFileDialogAnswers none;
        Import(login, institution, answers);
        EXPECT_EQ(none.Calls(), 0) << "the file is not read again";
    }

    // The completion of the file's first import: A's two tests are under no institution.
    static std::string Done() {
        return xtest::ImportDone(
            "\n\n筆記試験履歴の 2 件は、ファイルの施設番号（1）がどのホームの施設か分からないた"
            "め、施設を「不明な施設」として登録しました。");
    }

    std::string runs_, tests_;
};

}  // namespace

TEST_F(ExchangeImport, RoundTripBetweenInstallationsAndAgainAddsNothing) {
    if (!env) return;
    MakeFile(1000);
    auto& s = Screen();
    ChoosePage(s.TabSheetImport);
    Open(Path());
    ASSERT_TRUE(rec.Boxes().empty()) << BoxLog();
    EXPECT_EQ(s.EditKana1->text(), QStringLiteral("ヤマダ"));
    EXPECT_EQ(s.EditName2->text(), QStringLiteral("花子"));
    EXPECT_EQ(s.EditYear->text() + s.EditMonth->text() + s.EditDay->text(),
              QStringLiteral("19400315"));
    EXPECT_EQ(s.EditSex->text(), QStringLiteral("女性"));
    EXPECT_EQ(s.EditSchool->text(), QStringLiteral("高等学校"));
    EXPECT_EQ(s.EditHand->text(), QStringLiteral("左"));
    EXPECT_EQ(s.EditLoginID->text(), QStringLiteral("yamada"));
    EXPECT_TRUE(s.EditPasswd->text().isEmpty()) << "no edit holds a stored password";
    EXPECT_TRUE(s.ImagePhoto->isVisibleTo(&s));
    EXPECT_EQ(s.ComboInstitution->currentIndex(), -1);
    EXPECT_TRUE(s.BitBtnImport->isEnabled());

    // No institution and no login ID: both rules in one message.
    const std::string empty = Everything();
    ImportNoDialog("", 0);
    EXPECT_EQ(LastBox(),
              Composite({"「所属施設」は必須入力です。", "「ログインID」は必須入力です。"}));
    // The login ID is taken here (by a deleted user): "E034"; another one imports.
    AddPerson(5, "yamada", "サトウ", 1, false, false, true);
    const std::string taken = Everything();
    ImportNoDialog("yamada");
    EXPECT_EQ(
        LastBox(),
        Composite({"入力した「ログインID」は既に利用されています。別のIDを指定してください。"}));
    EXPECT_EQ(Everything(), taken);
    EXPECT_NE(empty, taken);
    ImportNoDialog("yamada2");
    ASSERT_EQ(LastBox(), Done());

    const std::string uid = std::to_string(UserOf("yamada2"));
    EXPECT_EQ(RunsOf(std::stoi(uid)), runs_);
    EXPECT_EQ(TestsOf(std::stoi(uid)), tests_);
    EXPECT_EQ(S("SELECT COUNT(*) FROM tbl_TrainingHistory WHERE UserID = " + uid), "1000");
    EXPECT_EQ(S("SELECT COUNT(*) FROM tbl_TrainingHistory WHERE UserID = " + uid +
                " AND (GroupHistoryNo, TrainingGroupID, TrainerUserID) <> (0, 0, 0)"),
              "0");
    EXPECT_EQ(S("SELECT MIN(HistoryNo) || '-' || MAX(HistoryNo) FROM tbl_TrainingHistory WHERE "
                "UserID = " +
                uid),
              "1-1000");
    EXPECT_EQ(S("SELECT string_agg(TrainerUserID || ':' || InstitutionID, ',') FROM "
                "tbl_WriteTestHistory WHERE UserID = " +
                uid),
              "0:0,0:0");
    EXPECT_EQ(S("SELECT Passwd || ' ' || AdminFlg || TrainerFlg || Deleted || ' ' || InstitutionID "
                "|| ' ' || TextFontSize || Sex || SchoolEducation || DominantHand FROM mst_User "
                "WHERE UserID = " +
                uid),
              std::string(kHash) + " falsefalsefalse 1 3232");
    EXPECT_EQ(S("SELECT PhotoFile FROM mst_User WHERE UserID = " + uid), xtest::PhotoHex());
    EXPECT_EQ(S("SELECT FingerPrintData FROM mst_FingerPrint WHERE UserID = " + uid),
              xtest::FingerHex(1));
    EXPECT_EQ(S("SELECT COUNT(*) FROM mst_UserStatus WHERE UserID = " + uid), "1");
    const std::string menu =
        "SELECT string_agg(concat_ws(' ', g.TrainingAttribute, g.Name, "
        "g.Note, d.DetailNo, d.TrainingID, d.Count, d.LoopCondition, d.Loop), "
        "';' ORDER BY d.DetailNo) FROM mst_Patient p JOIN mst_TrainingGroup g "
        "ON g.TrainingGroupID = p.TrainingGroupID AND g.Deleted = false JOIN "
        "mst_TrainingGroupDetail d ON d.TrainingGroupID = g.TrainingGroupID "
        "WHERE p.PatientUserID = " +
        uid;
    EXPECT_EQ(S(menu),
              "2 自分のメニュー メモ50 1 1 0 0 1;2 自分のメニュー メモ50 2 2 15 0 1;"
              "2 自分のメニュー メモ50 3 6 0 0 1");
    EXPECT_FALSE(s.BitBtnImport->isEnabled());
    EXPECT_TRUE(s.EditKana1->text().isEmpty());

    // The same file again: "S001", Yes overwrites and adds no run or test.
    const std::string user = S("SELECT x::text FROM mst_User x WHERE UserID = " + uid);
    const std::string oldGroup =
        S("SELECT TrainingGroupID FROM mst_Patient WHERE PatientUserID = " + uid);
    Open(Path());
    rec.Clear();
    ImportNoDialog("ignored", 0, {MsgResult::Yes});
    ASSERT_EQ(rec.Count(), 2u) << BoxLog();
    EXPECT_EQ(rec.Boxes()[0].text.toStdString(),
              "同一ユーザーが登録済みです。ユーザーデータを上書きしますか？\n\n「いいえ」を選択"
              "すると新規ユーザーとして登録します。\n");
    EXPECT_EQ(rec.Boxes()[0].buttons, platform::MsgButtons::YesNoCancel);
    EXPECT_EQ(LastBox(), xtest::ImportDone());
    EXPECT_EQ(S("SELECT x::text FROM mst_User x WHERE UserID = " + uid), user);
    EXPECT_EQ(RunsOf(std::stoi(uid)), runs_);
    EXPECT_EQ(TestsOf(std::stoi(uid)), tests_);
    EXPECT_EQ(S("SELECT COUNT(*) FROM mst_FingerPrint WHERE UserID = " + uid), "1");
    EXPECT_EQ(
        S("SELECT g.TrainingGroupID || ':' || g.Deleted FROM mst_TrainingGroup g JOIN mst_Patient "
          "p ON p.TrainingGroupID = g.TrainingGroupID WHERE p.PatientUserID = " +
          uid),
        oldGroup + ":false")
        << "the menu with the file's items is kept, not copied";
    EXPECT_EQ(S(menu),
              "2 自分のメニュー メモ50 1 1 0 0 1;2 自分のメニュー メモ50 2 2 15 0 1;"
              "2 自分のメニュー メモ50 3 6 0 0 1");
}

// A long history brought in and then exported twice in a row, to one name
// and again to it: both exports succeed and write the same file, whose
// runs are the ones brought in.
TEST_F(ExchangeImport, TwoExportsInARowAfterAnImportOfALongHistory) {
    if (!env) return;
    AddPatient(10, "yamada");
    AddOwnMenu(10, 50, {"1, 0, 0, 1, 0, 0, 0, 1"});
    env->Exec(
        "INSERT INTO tbl_TrainingHistory (UserID, TrainingDate, TrainingTime, HistoryNo, "
        "TrainingID, TrainingSecond, Kind1, Kind2, Level, Speed, Count, Loop, LoopCondition, "
        "LevelupLevel, LevelupSpeed, ResultMark, ResultTime, ResultAnswer, ResultUnAnswer, "
        "ResultNotAnswer) SELECT 10, to_char(date '2010-01-01' + g / 40, 'YYYYMMDD'), "
        "to_char(time '00:00' + (g % 86400) * interval '1 second', 'HH24MISS'), g, 2, 60, 0, 0, "
        "1 + g % 10, 1 + g % 10, 10, 0, 1, 0, 0, (g % 300) / 3.0, 10000 + g % 20000, 8, 0, 2 "
        "FROM generate_series(1, 100000) g");
    AddWriteTest(1, 10, "20240301", 1, 25, "'c'", 0);
    Export(10, Path());
    ASSERT_EQ(LastBox(), kDone) << BoxLog();
    SwitchDatabase();
    AddInstitution(1, "A01", "あおば苑");
    auto& s = Screen();
    ChoosePage(s.TabSheetImport);
    rec.Clear();
    Open(Path());
    ImportNoDialog("yamada");
    ASSERT_EQ(LastBox(), xtest::ImportDone()) << BoxLog();
    const int uid = UserOf("yamada");
    std::string first;
    for (int round = 1; round <= 3; ++round) {
        rec.Clear();
        Export(uid, Path("again.dat"));
        ASSERT_EQ(LastBox(), kDone) << "export " << round << ": " << BoxLog();
        if (round == 1) first = xtest::FileBytes(Path("again.dat"));
        EXPECT_EQ(xtest::FileBytes(Path("again.dat")), first) << "export " << round;
    }
    CUserDataExchange x;
    ASSERT_TRUE(x.OpenRead(Path("again.dat")));
    EXPECT_EQ(x.Header().trainingHistoryCount, 100000);
}

TEST_F(ExchangeImport, SamePersonQuestionCancelNoAndWhoCountsAsTheSame) {
    if (!env) return;
    // A patient deleted here is still that person: the question comes, and Yes stores the file's
    // data under them, who stay deleted (and the completion says so). A staff account with the
    // same names and birthday never takes a file's data.
    WriteFile(Path(), {0, 0, 0, 0, 1, 0}, {UserRecord(), RunRecord("20240105", "1", "50")});
    AddPerson(20, "staff", "ヤマダ", 1, false, true);
    AddPerson(21, "gone", "ヤマダ", 1, false, false, true);
    Open(Path());
    rec.Clear();
    ImportNoDialog("newlogin", 1, {MsgResult::Yes});
    ASSERT_EQ(rec.Count(), 2u) << BoxLog();
    EXPECT_EQ(rec.Boxes()[0].text.toStdString().rfind("同一ユーザーが登録済みです。", 0), 0u)
        << BoxLog();
    EXPECT_EQ(LastBox(),
              xtest::ImportDone("\n\nこのユーザーは削除されているため、一覧には表示されません。"));
    EXPECT_EQ(S("SELECT COUNT(*) FROM tbl_TrainingHistory WHERE UserID = 21"), "1");
    EXPECT_EQ(S("SELECT Deleted || ' ' || LoginID FROM mst_User WHERE UserID = 21"), "true gone");
    EXPECT_EQ(S("SELECT COUNT(*) FROM tbl_TrainingHistory WHERE UserID = 20"), "0");
    EXPECT_EQ(S("SELECT COUNT(*) FROM mst_User WHERE LoginID = 'newlogin'"), "0");

    // No registers the person anew, with the checks.
    Open(Path());
    ImportNoDialog("newlogin", 1, {MsgResult::No});
    ASSERT_EQ(LastBox(), xtest::ImportDone()) << BoxLog();
    const int first = UserOf("newlogin");
    EXPECT_EQ(S("SELECT AdminFlg || ' ' || TrainerFlg || ' ' || Deleted FROM mst_User WHERE "
                "UserID = " +
                std::to_string(first)),
              "false false false");

    // Now the patient is here alive, and comes first: Cancel changes nothing and keeps the file
    // read.
    Open(Path());
    const std::string before = Everything();
    rec.Clear();
    ImportNoDialog("other", 1, {MsgResult::Cancel});
    EXPECT_EQ(rec.Count(), 1u) << BoxLog();
    EXPECT_EQ(Everything(), before);
    EXPECT_TRUE(Screen().BitBtnImport->isEnabled());
    // No registers a second person under a new UserID, with the checks.
    ImportNoDialog("newlogin", 1, {MsgResult::No});
    EXPECT_EQ(
        LastBox(),
        Composite({"入力した「ログインID」は既に利用されています。別のIDを指定してください。"}));
    ImportNoDialog("second", 1, {MsgResult::No});
    EXPECT_EQ(LastBox(), xtest::ImportDone());
    EXPECT_GT(UserOf("second"), first);
    // Yes goes to the live one, not the deleted one.
    env->Exec("DELETE FROM tbl_TrainingHistory WHERE UserID = " + std::to_string(first));
    Open(Path());
    ImportNoDialog("x", 1, {MsgResult::Yes});
    EXPECT_EQ(LastBox(), xtest::ImportDone());
    EXPECT_EQ(S("SELECT COUNT(*) FROM tbl_TrainingHistory WHERE UserID = " + std::to_string(first)),
              "1");
    EXPECT_EQ(S("SELECT COUNT(*) FROM tbl_TrainingHistory WHERE UserID = 21"), "1");
}

TEST_F(ExchangeImport, RunsAndTestsAreMatchedOnTheirContent) {
    if (!env) return;
    // The patient here has a run with the file's date and number but another
    // mark: a genuine run, not a copy. The file repeats one run and one test
    // exactly: both copies are genuine too.
    AddPatient(7, "yamada");
    env->Exec(
        "INSERT INTO tbl_TrainingHistory (UserID, TrainingDate, TrainingTime, HistoryNo, "
        "TrainingID, ResultMark) VALUES (7, '20240105', '093000', 3, 1, 50)");
    const V test = {"20240301", "9", "1", "0", "25", "メモ\r\n"};
    WriteFile(Path(), {0, 0, 0, 0, 3, 2},
              {UserRecord(), RunRecord("20240105", "1", "66.6666666666667"),
               RunRecord("20240105", "2", "66.6666666666667"), RunRecord("20240105", "3", "80"),
               test, test});
    for (int round = 0; round < 2; ++round) {
        Open(Path());
        ImportNoDialog("x", 1, {MsgResult::Yes});
        ASSERT_EQ(LastBox(), xtest::ImportDone()) << BoxLog();
        EXPECT_EQ(
            S("SELECT string_agg(HistoryNo || ':' || ResultMark, ',' ORDER BY HistoryNo) FROM "
              "tbl_TrainingHistory WHERE UserID = 7"),
            "3:50,4:66.666667,5:66.666667,6:80")
            << "round " << round;
        EXPECT_EQ(S("SELECT COUNT(*) FROM tbl_WriteTestHistory WHERE UserID = 7"), "2");
    }
}

TEST_F(ExchangeImport, FailedImportLeavesTheDatabaseAsItWas) {
    if (!env) return;
    MakeFile(300);
    FailWhen("tbl_WriteTestHistory", "INSERT", "NEW.WriteTestID = 2");
    const std::string before = Everything();
    Open(Path());
    ImportNoDialog("yamada");
    EXPECT_EQ(LastBox(), kE002);
    EXPECT_EQ(Everything(), before);
    EXPECT_FALSE(Screen().BitBtnImport->isEnabled()) << "the file has to be read again";
    StopFailing("tbl_WriteTestHistory", "INSERT");
    Open(Path());
    ImportNoDialog("yamada");
    EXPECT_EQ(LastBox(), Done());
    EXPECT_EQ(RunsOf(UserOf("yamada")), runs_);
}

TEST_F(ExchangeImport, DamagedFilesAreRefusedWithAMessageAndStoreNothing) {
    if (!env) return;
    const std::string good = Path("good.dat");
    WriteFile(good, {0, 0, 0, 0, 2, 1},
              {UserRecord(),
               RunRecord("20240105", "1", "50"),
               RunRecord("20240106", "2", "60"),
               {"20240301", "9", "1", "0", "25", "c"}});
    const std::string bytes = xtest::FileBytes(good);
    auto le = [](int32_t v) {
        std::string s(4, '\0');
        for (int i = 0; i < 4; ++i)
            s[i] = static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF);
        return s;
    };
    struct Case {
        const char* what;
        std::string file;
        bool refusedOnReading;
        // A copy cut among the runs is offered as read (いいえ, the default, stores nothing).
        bool cut = false;
    };
    std::vector<Case> cases = {
        {"shorter than the header", bytes.substr(0, 10), true},
        {"cut inside the user record", bytes.substr(0, 40), true},
        {"oversized length", bytes.substr(0, 24) + le(0x7FFFFFFF) + bytes.substr(28), true},
        {"negative length", bytes.substr(0, 24) + le(-5) + bytes.substr(28), true},
        {"cut inside the runs", bytes.substr(0, bytes.size() - 30), false, true},
        {"one run more announced", le(0) + le(0) + le(0) + le(0) + le(3) + le(1) + bytes.substr(24),
         false},
        {"a menu announced that is not there",
         le(0) + le(0) + le(1) + le(1) + le(2) + le(1) + bytes.substr(24), false},
        {"a fingerprint announced that is not there",
         le(0) + le(1) + le(0) + le(0) + le(2) + le(1) + bytes.substr(24), false},
        {"a photo announced that is not a picture",
         le(1) + le(0) + le(0) + le(0) + le(2) + le(1) + bytes.substr(24), true},
    };
    auto add = [&](const char* what, const CUserDataHeader& h, const std::vector<V>& records,
                   bool onReading) {
        const std::string p = Path("made.dat");
        WriteFile(p, h, records);
        cases.push_back({what, xtest::FileBytes(p), onReading});
    };
    V shortUser = UserRecord();
    shortUser.pop_back();
    V badSex = UserRecord();
    badSex[8] = "女";
    V shortRun = RunRecord("20240105", "1", "50");
    shortRun.pop_back();
    add("a user record of 21 values", {}, {shortUser}, true);
    add("a sex code that is not a number", {}, {badSex}, true);
    add("a run of 18 values", {0, 0, 0, 0, 1, 0}, {UserRecord(), shortRun}, false);
    add("a mark that is not a number", {0, 0, 0, 0, 1, 0},
        {UserRecord(), RunRecord("20240105", "1", "8O")}, false);
    add("a fingerprint that is not hexadecimal", {0, 1, 0, 0, 0, 0}, {UserRecord(), {"XYZ"}},
        false);

    const std::string before = Everything();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        xtest::PutBytes(Path("bad.dat"), c.file);
        rec.Clear();
        Open(Path("bad.dat"));
        if (c.refusedOnReading) {
            EXPECT_TRUE(IsRefusal(LastBox())) << LastBox();
            EXPECT_FALSE(Screen().BitBtnImport->isEnabled());
        } else {
            ASSERT_TRUE(rec.Boxes().empty()) << BoxLog();
            ImportNoDialog("yamada");
            if (c.cut) {
                ASSERT_EQ(rec.Count(), 2u) << BoxLog();
                EXPECT_NE(rec.Boxes()[0].text.indexOf("このファイルは途中で切れています"), -1);
                EXPECT_EQ(LastBox(), "何も登録していません。");
            } else {
                EXPECT_TRUE(IsRefusal(LastBox())) << LastBox();
            }
            EXPECT_FALSE(Screen().BitBtnImport->isEnabled());
        }
        EXPECT_EQ(Everything(), before);
    }
    // The good file itself imports.
    Open(good);
    ImportNoDialog("yamada");
    EXPECT_EQ(LastBox(), xtest::ImportDone());
}

TEST_F(ExchangeImport, ConnectionKilledMidImportLeavesNothingAndTheNextActionReconnects) {
    if (!env) return;
    MakeFile(300);
    // The import's last statement waits; meanwhile its server process is
    // killed, as when the manager is killed or the network goes.
    env->Exec(
        "CREATE FUNCTION hold_import() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN PERFORM "
        "pg_sleep(30); RETURN NEW; END $$");
    env->Exec(
        "CREATE TRIGGER hold_import BEFORE INSERT ON tbl_WriteTestHistory FOR EACH ROW EXECUTE "
        "FUNCTION hold_import()");
    const std::string before = Everything();
    std::atomic<bool> killed{false};
    std::thread killer([&] {
        PGconn* c = env->Db().adminConnect();
        for (int i = 0; i < 400 && !killed; ++i) {
            const std::string n = solvane::test::QueryScalar(
                c,
                "SELECT COUNT(pg_terminate_backend(pid)) FROM pg_stat_activity WHERE wait_event = "
                "'PgSleep' AND datname = current_database()");
            if (n != "0")
                killed = true;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        PQfinish(c);
    });
    Open(Path());
    ImportNoDialog("yamada");
    killer.join();
    ASSERT_TRUE(killed);
    EXPECT_EQ(LastBox(), kE002);
    EXPECT_EQ(Everything(), before);

    env->Exec("DROP TRIGGER hold_import ON tbl_WriteTestHistory");
    Open(Path());
    ImportNoDialog("yamada");
    EXPECT_EQ(LastBox(), Done());
    EXPECT_EQ(RunsOf(UserOf("yamada")), runs_);
}

// The server goes away under an import and an export as a shutdown takes it (the program's
// backends ended, nothing listening) and comes back: each that met it says the server cannot be
// reached and stores or writes nothing; the next one, with no restart of the program, works.
TEST_F(ExchangeImport, AnImportAndAnExportThatMetTheServerAwayWorkOnceItIsBack) {
    if (!env) return;
    MakeFile(40);
    solvane::test::ScopedProxyServer server(dir.path().toStdString());
    server.proxy.Start();
    mtest::WriteDataSource(env->Dir(), env->Db().host(), std::to_string(server.proxy.Port()),
                           env->Db().name());
    env->Dm().Database.Close();
    env->Dm().DisconnectPq();
    ASSERT_TRUE(env->Connect());
    const std::string away =
        std::string(kE002) + "\nデータベースサーバー「" + env->Db().host() + "」に接続できません。";
    auto goAway = [&] {
        PGconn* admin = env->Db().adminConnect();
        solvane::test::QueryScalar(admin,
                                   "SELECT COUNT(pg_terminate_backend(pid)) FROM pg_stat_activity "
                                   "WHERE application_name = 'ZENTManager' AND datname = "
                                   "current_database()");
        PQfinish(admin);
        server.proxy.Stop();
    };

    auto& s = Screen();
    ChoosePage(s.TabSheetImport);
    Open(Path());
    ASSERT_TRUE(rec.Boxes().empty()) << BoxLog();
    const std::string before = Everything();
    goAway();
    ImportNoDialog("yamada");
    EXPECT_EQ(LastBox(), away);
    server.proxy.Start();
    EXPECT_EQ(Everything(), before);
    rec.Clear();
    Open(Path());
    ImportNoDialog("yamada");
    ASSERT_EQ(LastBox(), Done());
    const int uid = UserOf("yamada");
    EXPECT_EQ(RunsOf(uid), runs_);

    // The list is read while the server is there; it goes away before 書き出し is pressed.
    ChoosePage(s.TabSheetExport);
    s.ListPatients();
    SelectUser(uid);
    ASSERT_NE(s.ListUser->currentItem(), nullptr);
    goAway();
    rec.Clear();
    {
        platform::ScopedFileDialogAnswers answers;
        answers.QueueAnswer(QString::fromStdString(Path("again.dat")));
        ChoosePage(s.TabSheetExport);
        ctest::Click(s.BitBtnExport);
        EXPECT_EQ(answers.Calls(), 1);
    }
    EXPECT_EQ(LastBox(), away);
    EXPECT_FALSE(std::filesystem::exists(Path("again.dat")));
    server.proxy.Start();
    rec.Clear();
    Export(uid, Path("again.dat"));
    ASSERT_EQ(LastBox(), kDone);
    CUserDataExchange x;
    ASSERT_TRUE(x.OpenRead(Path("again.dat")));
    EXPECT_EQ(x.Header().trainingHistoryCount, 40);
}

// A login ID typed with a letter Shift_JIS lacks, pasted with an emoji or
// with a control character is refused by name before anything is stored and
// before any question; the file stays read.
TEST_F(ExchangeImport, LoginIdTheClientsCannotReadIsRefusedByNameBeforeTheQuestion) {
    if (!env) return;
    WriteFile(Path(), {}, {UserRecord()});
    Open(Path());
    auto& s = Screen();
    mtest::ChooseIn(s.ComboInstitution, s.ComboInstitution->findData(1));
    AddPatient(7, "other");  // the file's person is here: S001 would follow the checks
    const std::string before = Everything();
    const std::pair<const char*, std::string> cases[] = {
        {"yamada😀", "「ログインID」に Shift_JIS で表せない文字「😀」があります。"},
        {"𠀋yamada", "「ログインID」に Shift_JIS で表せない文字「𠀋」があります。"},
        {"yama\tda", "「ログインID」に制御文字（U+0009）があります。"}};
    for (const auto& [login, line] : cases) {
        SCOPED_TRACE(login);
        rec.Clear();
        // Put in as the file's record brings it: no key or paste gets these into the field.
        s.EditLoginID->setText(QString::fromUtf8(login));
        platform::ScopedFileDialogAnswers none;
        ChoosePage(s.TabSheetImport);
        ctest::Click(s.BitBtnImport);
        EXPECT_EQ(BoxLog(), Composite({line.c_str()})) << "one box, no question";
        EXPECT_EQ(Everything(), before);
        EXPECT_TRUE(s.BitBtnImport->isEnabled());
    }
    ImportNoDialog("yamada", 1, {MsgResult::No});
    EXPECT_EQ(LastBox(), xtest::ImportDone());
    EXPECT_EQ(S("SELECT COUNT(*) FROM mst_User WHERE LoginID = 'yamada'"), "1");
}

// The header is the last opened file's own, also after a failed open; a
// whole number is never read from an empty value; a menu's Used that is not
// a whole number is false.
TEST_F(ExchangeImport, HeaderOfTheLastOpenWholeNumbersAndUsed) {
    if (!env) return;
    WriteFile(Path(), {0, 0, 0, 0, 2, 0},
              {UserRecord(), RunRecord("20240105", "1", "50"), RunRecord("20240106", "2", "60")});
    Open(Path());
    ASSERT_TRUE(rec.Boxes().empty()) << BoxLog();
    EXPECT_EQ(Screen().Exchange().Header().trainingHistoryCount, 2);
    Open(Path("missing.dat"));
    EXPECT_TRUE(IsRefusal(LastBox())) << LastBox();
    const CUserDataHeader& h = Screen().Exchange().Header();
    EXPECT_EQ(std::vector<int>({h.hasPhoto, h.hasFingerprint, h.hasGroup, h.detailCount,
                                h.trainingHistoryCount, h.writeTestHistoryCount}),
              std::vector<int>(6, 0));

    const std::string before = Everything();
    V emptySex = UserRecord();
    emptySex[8] = "";
    WriteFile(Path(), {}, {emptySex});
    rec.Clear();
    Open(Path());
    EXPECT_EQ(LastBox(), Refusal({"ユーザー情報の「性別」の値「」は整数ではありません。"}));
    EXPECT_FALSE(Screen().BitBtnImport->isEnabled());

    V emptyCount = RunRecord("20240105", "1", "50");
    emptyCount[9] = "";
    WriteFile(Path(), {0, 0, 0, 0, 1, 0}, {UserRecord(), emptyCount});
    rec.Clear();
    Open(Path());
    ImportNoDialog("yamada");
    EXPECT_EQ(LastBox(),
              Refusal({"トレーニング履歴の1件目（2024/01/05 09:30:00）の「問題数」の値「」"
                       "は整数ではありません。"}));
    EXPECT_EQ(Everything(), before);

    const std::pair<const char*, const char*> used[] = {{"1", "t"},   {"-3", "t"},  {"0", "f"},
                                                        {"1.0", "f"}, {"yes", "f"}, {"", "f"}};
    int n = 0;
    for (const auto& [value, stored] : used) {
        SCOPED_TRACE(value);
        V user = UserRecord("u" + std::to_string(++n));
        user[3] += std::to_string(n);  // another person each time
        WriteFile(Path(), {0, 0, 1, 1, 0, 0},
                  {user,
                   {"1", "メニュー", "", "メモ", value},
                   {"1", "0", "0", "1", "0", "0", "0", "1", "0", "0"}});
        rec.Clear();
        Open(Path());
        ImportNoDialog(QString::fromStdString("u" + std::to_string(n)));
        ASSERT_EQ(LastBox(), xtest::ImportDone()) << BoxLog();
        EXPECT_EQ(S("SELECT g.Used FROM mst_Patient p JOIN mst_TrainingGroup g ON "
                    "g.TrainingGroupID = p.TrainingGroupID JOIN mst_User u ON u.UserID = "
                    "p.PatientUserID WHERE u.LoginID = 'u" +
                    std::to_string(n) + "'"),
                  stored);
    }
}

// Values that would store and then break or hide the patient, a row per
// item of every record kind: each refuses the whole file before anything is
// stored, the box naming record and item as the screens name them; the file
// with the values at the ends of their ranges imports.
TEST_F(ExchangeImport, HostileValuesRefuseTheWholeFileNamingRecordAndItem) {
    if (!env) return;
    // Today is 2024-04-01: a birthday is at most today.
    platform::ScopedFakeClock clock(0, QDateTime(QDate(2024, 4, 1), QTime(9, 0)));
    auto times = [](const char* s, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += s;
        return out;
    };
    // A comment of 400 characters as the editor keeps it, with its
    // detail-score line after it.
    const std::string fullComment =
        times("あ", 399) + "\r\n" + "[--MMSEDetailScore--],10,7,6,5\r\n";
    V bornToday = UserRecord(times("y", 20));  // the longest login ID the panels type
    bornToday[7] = "20240401";
    const std::vector<V> good = {
        bornToday,
        {xtest::FingerHex(1)},
        {"1", times("メ", 25), "", times("説", 250), "1"},
        // クリック１２３: levels only; 丸を数える at the top of each range
        {"1", "0", "0", "1", "0", "0", "0", "1", "0", "0"},
        {"2", "0", "0", "10", "10", "30", "100", "10", "9", "-9"},
        RunRecord("20240105", "1", "0"),
        // 丸を数える answering all its 300 questions in a whole day
        {"20240229", "235959", "2", "2", "86400", "0", "0", "10", "10", "300", "10", "100", "9",
         "-9", "100", "86400000", "290", "8", "2"},
        {"20240301", "9", "1", "0", "30", fullComment}};
    const CUserDataHeader header{1, 1, 1, 2, 2, 1};
    // The user record, the photo, then the other records.
    auto write = [&](const std::string& path, const CUserDataHeader& h,
                     const std::vector<V>& records, const std::string& photo,
                     const std::string& after = {}) {
        CUserDataExchange x;
        ASSERT_TRUE(x.OpenWrite(path, h));
        ASSERT_TRUE(x.WriteRecord(records[0]));
        if (h.hasPhoto) {
            ASSERT_TRUE(x.WriteString(photo));
        }
        for (size_t i = 1; i < records.size(); ++i) ASSERT_TRUE(x.WriteRecord(records[i]));
        if (!after.empty()) {
            ASSERT_TRUE(x.WriteString(after));
        }
    };
    const std::string photo = xtest::PhotoHex();
    std::vector<uint8_t> notOurs(FT_TEMPLATE_LENGTH);
    fingersdk::sim::MakeTemplate(1, notOurs.data());
    notOurs[4] = 2;  // another version of the reader's block
    std::string notOursHex;
    for (uint8_t b : notOurs) {
        static const char d[] = "0123456789ABCDEF";
        notOursHex += d[b >> 4];
        notOursHex += d[b & 15];
    }
    const std::string hash = xtest::kHash;
    const std::string costly =
        "$argon2id$v=19$m=4194304,t=4000,p=1" + hash.substr(hash.find("p=1$") + 3);
    const int kindOf[] = {0, 1, 2, 3, 3, 4, 4, 5};
    struct Case {
        size_t record, field;
        std::string value;
        const char* record_;  // the record named
        const char* item;     // the item named
    };
    const char* const user = "ユーザー情報";
    const char* const item1 = "トレーニングメニューの項目の1件目";
    const char* const item2 = "トレーニングメニューの項目の2件目";
    const char* const run1 = "トレーニング履歴の1件目";
    const char* const run2 = "トレーニング履歴の2件目";
    const char* const test = "筆記試験履歴の1件目";
    const std::vector<Case> cases = {
        {0, 1, "pass\r\nword", user, "パスワード"},
        {0, 1, times("p", 21), user, "パスワード"},
        {0, 1, costly, user, "パスワード"},
        {0, 1, "$argon2id$v=19$m=19456,t=2,p=1$c2FsdA$aGFzaA", user, "パスワード"},
        {0, 0, "ab cd", user, "ログインID"},
        {0, 0, "山田", user, "ログインID"},
        {0, 0, "ﾔﾏﾀﾞ", user, "ログインID"},
        {0, 0, "ＡＢＣ", user, "ログインID"},
        {0, 0, times("y", 21), user, "ログインID"},
        {0, 0, "", user, "ログインID"},
        {0, 7, "20240402", user, "生年月日"},
        {0, 3, "", user, "氏名カナ（姓）"},
        {0, 4, times("ア", 21), user, "氏名カナ（名）"},
        {0, 5, "山\r\n田", user, "氏名（姓）"},
        {0, 6, times("花", 10000), user, "氏名（名）"},
        {0, 7, "19400230", user, "生年月日"},
        {0, 8, "2147483647", user, "性別"},
        {0, 9, "99", user, "最終学歴"},
        {0, 20, "-1", user, "利き手"},
        {0, 21, "99", user, "文字サイズ"},
        {0, 21, "-1", user, "文字サイズ"},
        {1, 0, "XYZ", "指紋情報", "指紋データ"},
        {1, 0, "", "指紋情報", "指紋データ"},
        {1, 0, "00FF10AB", "指紋情報", "指紋データ"},
        {1, 0, notOursHex, "指紋情報", "指紋データ"},
        {1, 0, xtest::FingerHex(1) + "00", "指紋情報", "指紋データ"},
        {2, 0, "-1", "トレーニングメニュー", "並び順"},
        {2, 1, "", "トレーニングメニュー", "トレーニング名"},
        {2, 1, times("メ", 26), "トレーニングメニュー", "トレーニング名"},
        {2, 1, "名\t前", "トレーニングメニュー", "トレーニング名"},
        {2, 3, times("説", 251), "トレーニングメニュー", "説明"},
        {2, 3, "説明\x01", "トレーニングメニュー", "説明"},
        {3, 0, "9999", item1, "トレーニング"},
        // Kind1, the count and the speed step on item 1 and Kind2 on item 2 are conditions their
        // trainings do not use: a value there changes nothing and comes in (the run-value rule's
        // own table holds that case).
        {3, 3, "2147483647", item1, "難易度"},
        {3, 3, "-1", item1, "難易度"},
        {4, 4, "11", item2, "速度"},
        {4, 5, "2147483647", item2, "問題数"},
        {4, 5, "12", item2, "問題数"},
        {4, 6, "101", item2, "繰返し条件"},
        {4, 7, "11", item2, "繰返し回数"},
        {3, 7, "0", item1, "繰返し回数"},
        {4, 8, "10", item2, "繰返し時増加レベル"},
        {5, 0, "20241301", run1, "日付"},
        {5, 1, "999999", run1, "時刻"},
        {5, 1, "240000", run1, "時刻"},
        {5, 1, "93000", run1, "時刻"},
        {5, 2, "x", run1, "番号"},
        {5, 3, "21", run1, "トレーニング"},
        {5, 4, "-1", run1, "トレーニング時間"},
        {5, 5, "1", run1, "種類１"},
        {6, 6, "1", run2, "種類２"},
        {6, 7, "-1", run2, "難易度"},
        {6, 7, "11", run2, "難易度"},
        {6, 8, "0", run2, "速度"},
        {6, 9, "301", run2, "問題数"},
        {5, 9, "-1", run1, "問題数"},
        {6, 10, "11", run2, "繰返し回数"},
        {6, 11, "101", run2, "繰返し条件"},
        {6, 12, "10", run2, "繰返し時増加レベル"},
        {6, 13, "-10", run2, "繰返し時増加速度"},
        {6, 14, "100.000001", run2, "点数"},
        {5, 14, "1e308", run1, "点数"},
        {5, 15, "-4200", run1, "消費時間"},
        {5, 16, "-1", run1, "正解数"},
        {5, 17, "-1", run1, "未回答数"},
        {5, 18, "2147483648", run1, "不正解数"},
        {6, 16, "291", run2, "正解数"},  // 291 + 8 + 2 answers to 300 questions
        {6, 18, "3", run2, "正解数"},
        {6, 15, "86400001", run2, "消費時間"},
        {6, 4, "86401", run2, "トレーニング時間"},
        {7, 0, "2024-03-01", test, "日付"},
        {7, 1, "", test, "番号"},
        {7, 2, "3", test, "筆記試験"},
        {7, 4, "31", test, "点数"},
        {7, 4, "-1", test, "点数"},
        {7, 5, "c\r\n[--MMSEDetailScore--],99,6,6,5\r\n", test, "見当識"},
        {7, 5, "c\r\n[--MMSEDetailScore--],5,-50,6,5\r\n", test, "理解"},
        {7, 5, "c\r\n[--MMSEDetailScore--],5,6,2147483647,5\r\n", test, "記憶"},
        {7, 5, "c\r\n[--MMSEDetailScore--],5,6,6,abc\r\n", test, "注意・集中"},
        {7, 5, "[--MMSEDetailScore--],5,6,6,6", test, "注意・集中"},
        {7, 5, times("あ", 401), test, "評価コメント"},
        {7, 5,
         "a\x07"
         "b",
         test, "評価コメント"},
    };
    const std::string before = Everything();
    for (const Case& c : cases) {
        const std::string field =
            CUserDataExchange::FieldName(kindOf[c.record], static_cast<int>(c.field));
        SCOPED_TRACE(std::string(c.record_) + " " + field + " = " + c.value.substr(0, 40));
        std::vector<V> records = good;
        records[c.record][c.field] = c.value;
        write(Path("bad.dat"), header, records, photo);
        rec.Clear();
        Open(Path("bad.dat"));
        if (c.record > 0) {  // the person is checked as the file is read
            ASSERT_TRUE(rec.Boxes().empty()) << BoxLog();
            ImportNoDialog("yamada");
        }
        ASSERT_EQ(rec.Count(), 1u) << BoxLog();
        const std::string box = LastBox();
        EXPECT_TRUE(IsRefusal(box)) << box;
        EXPECT_NE(box.find(c.record_), std::string::npos) << box;
        EXPECT_NE(box.find(std::string("「") + c.item + "」"), std::string::npos) << box;
        EXPECT_EQ(box.find("「" + field + "」"), std::string::npos) << "no column name: " << box;
        EXPECT_EQ(box.find("システムエラー"), std::string::npos) << box;
        if (c.record == 0 && c.field == 1) {
            EXPECT_EQ(box.find(c.value.substr(0, 8)), std::string::npos) << "a password shown";
        }
        EXPECT_EQ(Everything(), before);
        EXPECT_FALSE(Screen().BitBtnImport->isEnabled());
    }
    // What a value cannot say: the photo, a menu without items, records after the counts.
    std::string trailing = photo;
    trailing.append(size_t{2} << 20, '0');  // a megabyte after the picture's end
    struct Whole {
        const char* what;
        CUserDataHeader h;
        std::vector<V> records;
        std::string photo, after;
        const char* named;
    };
    std::vector<V> noItems = good;
    noItems.erase(noItems.begin() + 3, noItems.begin() + 5);
    const std::vector<Whole> wholes = {
        {"a GIF",
         header,
         good,
         "47494638396101000100800000FFFFFF00000021F90401000000002C00000000"
         "010001000002024401003B",
         {},
         "「写真」"},
        {"a JPEG with a megabyte after it", header, good, trailing, {}, "「写真」"},
        {"half a JPEG", header, good, photo.substr(0, photo.size() / 2), {}, "「写真」"},
        {"a menu without items", {1, 1, 1, 0, 2, 1}, noItems, photo, {}, "「トレーニング内容」"},
        {"a record after the counts", header, good, photo, "20240301,9,1,0,30,c",
         "件）の後にもデータがあります"},
    };
    for (const Whole& w : wholes) {
        SCOPED_TRACE(w.what);
        write(Path("bad.dat"), w.h, w.records, w.photo, w.after);
        rec.Clear();
        Open(Path("bad.dat"));
        if (rec.Boxes().empty()) ImportNoDialog("yamada");
        ASSERT_EQ(rec.Count(), 1u) << BoxLog();
        EXPECT_TRUE(IsRefusal(LastBox())) << LastBox();
        EXPECT_NE(LastBox().find(w.named), std::string::npos) << LastBox();
        EXPECT_EQ(Everything(), before);
    }
    // The file without them imports, the ends of every range included.
    write(Path(), header, good, photo);
    Open(Path());
    ImportNoDialog(QString::fromStdString(times("y", 20)));
    ASSERT_EQ(LastBox(), xtest::ImportDone()) << BoxLog();
    const std::string uid = std::to_string(UserOf(times("y", 20)));
    EXPECT_EQ(S("SELECT Birthday || ' ' || Passwd || ' ' || (PhotoFile = '" + photo +
                "') FROM mst_User WHERE UserID = " + uid),
              std::string("20240401 ") + xtest::kHash + " true");
    EXPECT_EQ(S("SELECT string_agg(concat_ws(' ', TrainingID, TrainingTime, Level, Speed, Count, "
                "Loop, ResultMark), ',' ORDER BY HistoryNo) FROM tbl_TrainingHistory WHERE UserID "
                "= " +
                uid),
              "1 093000 1 0 10 0 0,2 235959 10 10 300 10 100");
    EXPECT_EQ(S("SELECT string_agg(concat_ws(' ', d.TrainingID, d.Level, d.Speed, d.Count, "
                "d.LoopCondition, d.Loop, d.LevelupLevel, d.LevelupSpeed), ',' ORDER BY "
                "d.DetailNo) FROM mst_Patient p JOIN mst_TrainingGroupDetail d ON "
                "d.TrainingGroupID = p.TrainingGroupID WHERE p.PatientUserID = " +
                uid),
              "1 1 0 0 0 1 0 0,2 10 10 30 100 10 9 -9");
    EXPECT_EQ(S("SELECT WriteTestID || ':' || ResultMark || ':' || InstitutionID || ':' || "
                "(Comment = '" +
                fullComment + "') FROM tbl_WriteTestHistory WHERE UserID = " + uid),
              "1:30:0:true");
}

// Many failures are gathered in one box: the first ten, and how many more.
TEST_F(ExchangeImport, ManyFailuresAreNamedInOneBox) {
    if (!env) return;
    std::vector<V> records = {UserRecord()};
    for (int i = 1; i <= 12; ++i)
        records.push_back(RunRecord("20240105", std::to_string(i), std::to_string(100 + i)));
    WriteFile(Path(), {0, 0, 0, 0, 12, 0}, records);
    Open(Path());
    ImportNoDialog("yamada");
    const std::string box = LastBox();
    EXPECT_TRUE(IsRefusal(box)) << box;
    EXPECT_NE(box.find("トレーニング履歴の10件目（2024/01/05 09:30:00）の「点数」の値「110」は"),
              std::string::npos)
        << box;
    EXPECT_EQ(box.find("11件目"), std::string::npos) << box;
    EXPECT_NE(box.find("  - ほか 2 件\n"), std::string::npos) << box;
}

// A file whose finger a live person here holds is refused whole, naming the holder: as a new
// person, and again with いいえ at S001. Its own holder (はい) takes it; a deleted holder's row
// logs nobody in and does not count.
TEST_F(ExchangeImport, AFingerAnotherPersonHoldsHereRefusesTheFileNamingThem) {
    if (!env) return;
    AddPatient(7, "sato", "サトウ");
    AddFinger(7, xtest::FingerHex(1));
    WriteFile(Path(), {0, 1, 0, 0, 0, 0}, {UserRecord(), {xtest::FingerHex(1)}});
    const std::string before = Everything();
    Open(Path());
    ImportNoDialog("yamada");
    EXPECT_EQ(LastBox(), std::string(kRefused) +
                             "  - 指紋情報の「指紋データ」は、このシステムですでに 山田 花子 さん"
                             "（ログインID sato）の指紋として登録されています。同じ指紋を二人の指"
                             "紋として登録することはできません。\n\nこのシステムの登録内容を確認し"
                             "てください。");
    EXPECT_EQ(Everything(), before);
    EXPECT_FALSE(Screen().BitBtnImport->isEnabled());

    // The file's person comes in with another finger; imported again, いいえ would make a
    // second person with that finger: refused. はい keeps it with its owner.
    WriteFile(Path(), {0, 1, 0, 0, 0, 0}, {UserRecord(), {xtest::FingerHex(2)}});
    Open(Path());
    ImportNoDialog("yamada");
    ASSERT_EQ(LastBox(), xtest::ImportDone()) << BoxLog();
    const std::string owner = std::to_string(UserOf("yamada"));
    Open(Path());
    ImportNoDialog("yamada2", 1, {MsgResult::No});
    EXPECT_NE(LastBox().find("（ログインID yamada）の指紋として登録されています。"),
              std::string::npos)
        << LastBox();
    EXPECT_EQ(S("SELECT COUNT(*) FROM mst_User WHERE LoginID = 'yamada2'"), "0");
    Open(Path());
    ImportNoDialog("x", 1, {MsgResult::Yes});
    EXPECT_EQ(LastBox(), xtest::ImportDone()) << BoxLog();
    EXPECT_EQ(S("SELECT string_agg(UserID::text, ',' ORDER BY UserID) FROM mst_FingerPrint WHERE "
                "FingerPrintData IN ('" +
                xtest::FingerHex(1) + "', '" + xtest::FingerHex(2) + "')"),
              "7," + owner);

    // A deleted person's row logs nobody in: the finger is free.
    env->Exec("UPDATE mst_User SET Deleted = true WHERE UserID = 7");
    V other = UserRecord("kato");
    other[3] = "カトウ";
    // Written in lower case, it is stored as the template loads read it.
    std::string lower = xtest::FingerHex(1);
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    WriteFile(Path(), {0, 1, 0, 0, 0, 0}, {other, {lower}});
    Open(Path());
    ImportNoDialog("kato");
    EXPECT_EQ(LastBox(), xtest::ImportDone()) << BoxLog();
    EXPECT_EQ(S("SELECT FingerPrintData FROM mst_FingerPrint WHERE UserID = " +
                std::to_string(UserOf("kato"))),
              xtest::FingerHex(1));
}

// A menu item on a condition this installation retired is left out and named; the menu keeps
// its other items and everything else imports. A menu of such items only is left out whole.
TEST_F(ExchangeImport, AMenuItemOnARetiredConditionIsLeftOutAndNamed) {
    if (!env) return;
    env->Exec(
        "UPDATE mst_TrainingPara SET Deleted = true WHERE TrainingID = 2 AND ParaAttribute = 3 AND "
        "No = 5");
    const V retired = {"2", "0", "0", "5", "5", "15", "0", "1", "0", "0"};
    const V sound = {"1", "0", "0", "1", "0", "0", "0", "1", "0", "0"};
    WriteFile(Path(), {0, 0, 1, 3, 1, 0},
              {UserRecord(),
               {"1", "メニュー", "", "メモ", "1"},
               sound,
               retired,
               sound,
               RunRecord("20240105", "1", "50")});
    Open(Path());
    ImportNoDialog("yamada");
    const std::string name = S("SELECT TrainingName FROM mst_Training WHERE TrainingID = 2");
    EXPECT_EQ(LastBox(), xtest::ImportDone(
                             "\n\nトレーニングメニューの次の項目は、このシステムでは使われなくなっ"
                             "た条件のため登録しませんでした。\n  - 2件目 " +
                             name))
        << BoxLog();
    const std::string uid = std::to_string(UserOf("yamada"));
    EXPECT_EQ(S("SELECT string_agg(d.DetailNo || ':' || d.TrainingID, ',' ORDER BY d.DetailNo) "
                "FROM mst_Patient p JOIN mst_TrainingGroupDetail d ON d.TrainingGroupID = "
                "p.TrainingGroupID WHERE p.PatientUserID = " +
                uid),
              "1:1,2:1");
    EXPECT_EQ(S("SELECT COUNT(*) FROM tbl_TrainingHistory WHERE UserID = " + uid), "1");

    V second = UserRecord("u2");
    second[3] = "カトウ";
    WriteFile(Path(), {0, 0, 1, 1, 0, 0}, {second, {"1", "メニュー", "", "メモ", "1"}, retired});
    Open(Path());
    ImportNoDialog("u2");
    EXPECT_NE(LastBox().find("メニューに残る項目がないため、トレーニングメニューは登録していませ"
                             "ん。"),
              std::string::npos)
        << BoxLog();
    EXPECT_EQ(
        S("SELECT COUNT(*) FROM mst_Patient WHERE PatientUserID = " + std::to_string(UserOf("u2"))),
        "0");
}

// A named pipe where the file should be is told as a pipe, on reading and on
// writing; it is never opened (opening one would wait for a writer).
TEST_F(ExchangeImport, ANamedPipeIsToldAsAPipeOnReadingAndOnWriting) {
    if (!env) return;
    const std::string pipe = Path("pipe.dat");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    auto& s = Screen();
    ChoosePage(s.TabSheetImport);
    Open(pipe);
    ASSERT_EQ(rec.Count(), 1u) << BoxLog();
    EXPECT_NE(LastBox().find("名前付きパイプ（FIFO）です。"), std::string::npos) << LastBox();
    EXPECT_FALSE(s.BitBtnImport->isEnabled());
    AddPatient(10, "yamada");
    rec.Clear();
    Export(10, pipe);
    ASSERT_EQ(rec.Count(), 1u) << BoxLog();
    EXPECT_NE(LastBox().find("名前付きパイプ（FIFO）です。"), std::string::npos) << LastBox();
    struct stat st {};
    ASSERT_EQ(lstat(pipe.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the pipe is left as it was";
}

// What the carer is told: a file held by another program, a file that is not Shift_JIS, a
// written test's score against that test's own range, and a login ID another carer took while
// this import ran.
TEST_F(ExchangeImport, MessagesTellWhatHappened) {
    if (!env) return;
    // The kana-picking test's full mark is its own.
    const int full = std::stoi(S("SELECT PerfectMark FROM mst_WriteTest WHERE WriteTestID = 2"));
    const std::string over = std::to_string(full + 1);
    WriteFile(Path(), {0, 0, 0, 0, 0, 1}, {UserRecord(), {"20240301", "9", "2", "1", over, ""}});
    {
        // Held by another program: said so, not "export again".
        CUserDataExchange other;
        ASSERT_TRUE(other.OpenRead(Path()));
        Open(Path());
        EXPECT_NE(LastBox().find("ほかのプログラム（別の ZENTManager など）が使用中です。"),
                  std::string::npos)
            << LastBox();
        EXPECT_EQ(LastBox().find("ファイルを作成したシステム"), std::string::npos) << LastBox();
    }
    // Saved again as UTF-8, with or without its byte-order mark, or with bytes CP932 lacks.
    auto fileOf = [](const std::string& text) {
        std::string bytes(24, '\0');
        const uint32_t n = static_cast<uint32_t>(text.size() + 1);
        for (int i = 0; i < 4; ++i) bytes += static_cast<char>((n >> (8 * i)) & 0xFF);
        return bytes + text + '\0';
    };
    const std::string utf8 = platform::ToCommaText(UserRecord());
    const std::string asUtf8 = fileOf(utf8);
    std::string badByte = fileOf(platform::ToCp932(utf8));
    const size_t at = badByte.find(platform::ToCp932("ヤマダ"));
    ASSERT_NE(at, std::string::npos);
    badByte[at] = static_cast<char>(0xEF);  // no CP932 character begins so
    badByte[at + 1] = static_cast<char>(0xBB);
    const std::pair<const char*, std::string> texts[] = {
        {"UTF-8", asUtf8},
        {"a byte-order mark", "\xEF\xBB\xBF" + asUtf8.substr(3)},
        {"not CP932", badByte}};
    for (const auto& [what, bytes] : texts) {
        SCOPED_TRACE(what);
        xtest::PutBytes(Path("text.dat"), bytes);
        rec.Clear();
        Open(Path("text.dat"));
        EXPECT_NE(LastBox().find("このファイルは Shift_JIS のテキストではありません"),
                  std::string::npos)
            << LastBox();
    }
    rec.Clear();
    Open(Path());
    ImportNoDialog("yamada");
    EXPECT_NE(
        LastBox().find("筆記試験履歴の1件目（2024/03/01）の「点数」の値「" + over + "」は0～" +
                       std::to_string(full) + " の範囲にありません。（この筆記試験の満点は " +
                       std::to_string(full) + " 点です）"),
        std::string::npos)
        << LastBox();

    // Two carers bring in a new person at once, or one registers someone
    // else under the login ID meanwhile: the one who comes second is told
    // which it was; nothing is stored and the file is still in hand.
    const struct {
        const char* what;
        const char* login;
        const char* otherKana;  // the reading of the person the other carer stores
        std::string told;
    } races[] = {
        {"someone else", "kimura", "サトウ",
         "ログインID「kimura」は、このインポートの間に別の操作で使われました。このインポートで"
         "は何も登録していません。\n別のログインIDを入力して、もう一度「インポート」を押してく"
         "ださい。"},
        {"the same person", "kimura2", "キムラ",
         "木村 花子 さんは、このインポートの間に別の操作（別の画面かコンピューター）で登録されま"
         "した。このインポートでは何も登録していません。\nもう一度「インポート」を押し、同じ人と"
         "して取り込むと、まだない記録だけが追加されます。"},
    };
    int otherId = 900;
    for (const auto& race : races) {
        SCOPED_TRACE(race.what);
        V person = UserRecord(race.login);
        person[3] = "キムラ";
        person[5] = "木村";
        // A file of its own: the screen still holds the one before.
        const std::string file = Path(std::string(race.login) + ".dat");
        WriteFile(file, {}, {person});
        Open(file);
        PGconn* other = env->Db().adminConnect();
        ASSERT_EQ(solvane::test::QueryScalar(
                      other,
                      "BEGIN; INSERT INTO mst_User (UserID, LoginID, Passwd, "
                      "InstitutionID, FamilyNameKana, NameKana, FamilyName, Name, "
                      "Birthday, Sex, SchoolEducation, DominantHand, AdminFlg, "
                      "TrainerFlg, Deleted) VALUES (" +
                          std::to_string(otherId++) + ", '" + race.login + "', '', 1, '" +
                          race.otherKana +
                          "', 'ハナコ', '木村', '花子', '19400315', 2, 1, 1, false, "
                          "false, false) RETURNING 'held'"),
                  "held");
        std::atomic<bool> committed{false};
        std::thread first([&] {
            PGconn* watch = env->Db().adminConnect();
            // Once the screen's insert waits for this one, it commits.
            for (int i = 0; i < 400; ++i) {
                if (solvane::test::QueryScalar(watch,
                                               "SELECT COUNT(*) FROM pg_stat_activity WHERE "
                                               "wait_event_type = 'Lock' AND datname = "
                                               "current_database()") != "0")
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(25));
            }
            solvane::test::QueryScalar(other, "COMMIT; SELECT 1");
            committed = true;
            PQfinish(watch);
        });
        rec.Clear();
        ImportNoDialog(race.login);
        first.join();
        PQfinish(other);
        ASSERT_TRUE(committed);
        EXPECT_EQ(LastBox(), race.told);
        EXPECT_EQ(
            S(std::string("SELECT COUNT(*) FROM mst_User WHERE LoginID = '") + race.login + "'"),
            "1");
        EXPECT_TRUE(Screen().BitBtnImport->isEnabled()) << "the file is still read";
    }
    // The file is still read: another login ID imports it.
    ImportNoDialog("kimura3", 1, {MsgResult::No});
    EXPECT_EQ(LastBox(), xtest::ImportDone()) << BoxLog();
}

// A patient moving to another home: the file cannot tell whose home its
// institution numbers are, so a written test is stored without one (0, as
// the result entry stores it), also where the number happens to be one of
// ours (1 is あおば苑 here), said in the completion; the file is never
// refused for it, and bringing it again adds nothing.
TEST_F(ExchangeImport, AWrittenTestIsNeverStoredUnderANumberThatMerelyMatches) {
    if (!env) return;
    WriteFile(Path(), {0, 0, 0, 0, 0, 3},
              {UserRecord(),
               {"20240301", "9", "2", "777", "10", "よくできました"},
               {"20240302", "10", "2", "1", "12", ""},
               {"20240303", "11", "2", "0", "14", ""}});
    Open(Path());
    ASSERT_TRUE(rec.Boxes().empty()) << BoxLog();
    ImportNoDialog("yamada");
    const std::string box = LastBox();
    EXPECT_EQ(box.rfind(kDone, 0), 0u) << box;
    EXPECT_NE(box.find("筆記試験履歴の 2 件は、ファイルの施設番号（1、777）がどのホームの施設か分"
                       "からないため、施設を「不明な施設」として登録しました。"),
              std::string::npos)
        << box;
    const int uid = UserOf("yamada");
    const std::string stored = "20240301 2 0 10 よくできました;20240302 2 0 12 ;20240303 2 0 14 ";
    EXPECT_EQ(TestsOf(uid), stored);
    Open(Path());
    rec.Clear();
    ImportNoDialog("ignored", 0, {MsgResult::Yes});
    EXPECT_EQ(TestsOf(uid), stored) << "nothing doubled";
}

// A patient carried A → B → A: what A holds as NULL, empty or with CR LF
// line breaks leaves as the file's empty value or as it is, comes back the
// same, and adds nothing the second time. A is made twice the same way.
TEST_F(ExchangeImport, ThereAndBackAgainAddsNothing) {
    if (!env) return;
    struct Case {
        const char* what;
        const char* sql;  // done to A's patient 10 after the common rows
    };
    const Case cases[] = {
        {"a written test without a comment",
         "UPDATE tbl_WriteTestHistory SET Comment = NULL WHERE No = 2"},
        {"a written test with an empty comment",
         "UPDATE tbl_WriteTestHistory SET Comment = '' WHERE No = 2"},
        {"a comment of lines", "UPDATE tbl_WriteTestHistory SET Comment = E'よし\\r\\n次も\\r\\n'"},
        {"a menu without a description",
         "UPDATE mst_TrainingGroup SET Note = NULL WHERE TrainingGroupID = 50"},
        {"a description of lines",
         "UPDATE mst_TrainingGroup SET Note = E'一\\r\\n二' WHERE TrainingGroupID = 50"},
        {"runs of one day and time", "UPDATE tbl_TrainingHistory SET TrainingTime = '093000'"},
    };
    auto makeA = [&](const Case& c) {
        AddInstitution(1, "A01", "あおば苑");
        AddPatient(10, "yamada");
        AddOwnMenu(10, 50, {"1, 0, 0, 1, 0, 0, 0, 1"});
        AddRuns(10, 30);
        AddWriteTest(1, 10, "20240301", 1, 25,
                     "E'一行目\\r\\n[--MMSEDetailScore--],5,6,6,5\\r\\n'");
        AddWriteTest(2, 10, "20240401", 2, 40, "'x'");
        env->Exec(c.sql);
    };
    auto counts = [&] {
        return S(
            "SELECT (SELECT COUNT(*) FROM tbl_TrainingHistory) || ' ' || (SELECT COUNT(*) "
            "FROM tbl_WriteTestHistory) || ' ' || (SELECT COUNT(*) FROM mst_User) || ' ' || "
            "(SELECT COUNT(*) FROM mst_TrainingGroup WHERE NOT Deleted)");
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SwitchDatabase();
        makeA(c);
        const std::string runs = RunsOf(10), tests = TestsOf(10), inA = counts();
        rec.Clear();
        Export(10, Path("a.dat"));
        ASSERT_EQ(LastBox(), kDone) << BoxLog();

        SwitchDatabase();  // B
        AddInstitution(1, "A01", "あおば苑");
        auto& s = Screen();
        ChoosePage(s.TabSheetImport);
        Open(Path("a.dat"));
        ImportNoDialog("yamada");
        ASSERT_EQ(LastBox(), Done()) << BoxLog();
        const int inB = UserOf("yamada");
        Export(inB, Path("b.dat"));
        ASSERT_EQ(LastBox(), kDone) << BoxLog();

        SwitchDatabase();  // A again
        makeA(c);
        rec.Clear();
        auto& back = Screen();
        ChoosePage(back.TabSheetImport);
        Open(Path("b.dat"));
        ImportNoDialog("ignored", 0, {MsgResult::Yes});
        ASSERT_EQ(LastBox(), xtest::ImportDone()) << BoxLog();
        EXPECT_EQ(counts(), inA) << "nothing added";
        EXPECT_EQ(RunsOf(10), runs);
        EXPECT_EQ(TestsOf(10), tests);
    }
}

// A patient carried A → B → C → A between three installations, each with an identity of its own
// and an institution 1 of its own. In B and in C every row the import writes holds A's values on
// every column the schema has, found from the schema, apart from the numbers each installation
// gives itself (key and unique columns, users' numbers); no written test goes under the matching
// institution 1; back at A (made again the same way, with its identity) nothing is added or
// changed, no menu either.
TEST_F(ExchangeImport, ThreeInstallationsRoundTripKeepsEveryField) {
    if (!env) return;
    const std::string idA = S("SELECT gen_random_uuid()::text");
    auto makeA = [&] {
        env->Exec("UPDATE mst_Installation SET InstallationID = '" + idA + "'");
        AddPatient(10, "yamada");
        // As the user screen registers a person.
        env->Exec("INSERT INTO mst_UserStatus (UserID) VALUES (10)");
        AddPhoto(10);
        AddFinger(10, xtest::FingerHex(1));
        env->Exec(std::string("UPDATE mst_User SET Passwd = '") + kHash +
                  "', TextFontSize = 3, SchoolEducation = 3, DominantHand = 2 WHERE UserID = 10");
        AddOwnMenu(10, 50,
                   {"1, 0, 0, 1, 0, 0, 0, 1", "2, 0, 0, 2, 1, 15, 0, 1", "6, 1, 0, 3, 2, 0, 0, 1"});
        AddRuns(10, 60);
        AddWriteTest(1, 10, "20240301", 1, 25,
                     "E'一行目\\r\\n[--MMSEDetailScore--],5,6,6,5\\r\\n'");
        AddWriteTest(2, 10, "20240401", 2, 40, "''");
        AddWriteTest(3, 10, "20240402", 2, 41, "E'よし\\r\\n次も'");
    };
    // Each written table's rows on the columns an installation does not number itself.
    auto carried = [&] {
        std::vector<std::pair<std::string, std::string>> tables;
        for (const char* t : kWrittenTables) {
            // The file carries real values to six decimals.
            std::string columns =
                S("SELECT string_agg('quote_nullable(' || CASE WHEN data_type IN ('double "
                  "precision', 'real') THEN 'round(' || column_name || '::numeric, 6)' ELSE "
                  "column_name END || ')', ', ' ORDER BY ordinal_position) FROM "
                  "information_schema.columns WHERE table_schema = "
                  "current_schema() AND table_name = lower('" +
                  std::string(t) +
                  "') AND column_name NOT LIKE '%userid' AND column_name NOT IN (SELECT "
                  "k.column_name FROM information_schema.table_constraints p JOIN "
                  "information_schema.key_column_usage k ON k.constraint_schema = "
                  "p.constraint_schema AND k.constraint_name = p.constraint_name WHERE "
                  "p.table_schema = current_schema() AND p.constraint_type IN ('PRIMARY KEY', "
                  "'UNIQUE'))");
            // A table of numbers only (a patient's menu link): its rows are counted.
            if (columns.empty()) columns = "'a row'";
            tables.emplace_back(t + (" (" + columns + ")"),
                                S("SELECT COALESCE(string_agg(r, E'\\n' ORDER BY r), '') FROM "
                                  "(SELECT concat_ws(E'\\t', " +
                                  columns + ") AS r FROM " + t + ") x"));
        }
        return tables;
    };
    makeA();
    const auto inA = carried();
    const std::string everything = Everything();
    Export(10, Path("a.dat"));
    ASSERT_EQ(LastBox(), kDone) << BoxLog();
    std::set<std::string> identities{idA};
    std::string from = Path("a.dat");
    for (const char* there : {"B", "C"}) {
        SCOPED_TRACE(there);
        SwitchDatabase();
        AddInstitution(1, "A01", "あおば苑");
        env->Exec("UPDATE mst_Installation SET InstallationID = gen_random_uuid()::text");
        identities.insert(S("SELECT InstallationID FROM mst_Installation"));
        rec.Clear();
        Open(from);
        ImportNoDialog("yamada");
        ASSERT_EQ(LastBox().rfind(kDone, 0), 0u) << BoxLog();
        const auto here = carried();
        ASSERT_EQ(here.size(), inA.size());
        for (size_t i = 0; i < here.size(); ++i) {
            SCOPED_TRACE(here[i].first);
            EXPECT_TRUE(here[i].second == inA[i].second)
                << here[i].second.substr(0, 2000) << "\n--- in A ---\n"
                << inA[i].second.substr(0, 2000);
        }
        EXPECT_EQ(S("SELECT COUNT(*) FROM tbl_WriteTestHistory WHERE InstitutionID <> 0"), "0")
            << "never under the institution that merely has the same number";
        from = Path(std::string(there) + ".dat");
        Export(UserOf("yamada"), from);
        ASSERT_EQ(LastBox(), kDone) << BoxLog();
    }
    EXPECT_EQ(identities.size(), 3u);
    SwitchDatabase();  // A again
    AddInstitution(1, "A01", "あおば苑");
    makeA();
    ASSERT_EQ(Everything(), everything) << "A made the same way";
    rec.Clear();
    Open(from);
    ImportNoDialog("ignored", 0, {MsgResult::Yes});
    ASSERT_EQ(LastBox(), xtest::ImportDone()) << BoxLog();
    EXPECT_EQ(Everything(), everything) << "nothing added or changed, no menu";
}

// A patient brought home twice keeps the menu they follow when it has the
// file's items: no copy, no menu retired. Once the items differ a copy of
// their own is made, and a menu others follow stays theirs.
TEST_F(ExchangeImport, TwoRoundTripsAddNoMenuAndLeaveAMenuOthersFollow) {
    if (!env) return;
    struct Case {
        const char* what;
        int attribute;  // of menu 50
        bool shared;    // patient 11 follows it too
    };
    const Case cases[] = {
        {"the patient's own menu", 2, false},
        {"a recommended menu two patients follow", 1, true},
        {"a menu of two patients", 2, true},
    };
    auto menus = [&] {
        return S(
            "SELECT (SELECT string_agg(TrainingGroupID || ':' || TrainingAttribute || ':' || "
            "Deleted, ',' ORDER BY TrainingGroupID) FROM mst_TrainingGroup WHERE TrainingAttribute "
            "<> 4) || ' / ' || (SELECT "
            "string_agg(PatientUserID || ':' || TrainingGroupID, ',' ORDER BY PatientUserID) FROM "
            "mst_Patient)");
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SwitchDatabase();
        AddInstitution(1, "A01", "あおば苑");
        AddPatient(10, "yamada");
        AddMenu(50, 1, "計算トレーニング", c.attribute);
        AddItem(50, 1, "1, 0, 0, 1, 0, 0, 0, 1");
        AddItem(50, 2, "2, 0, 0, 2, 1, 15, 0, 1");
        env->Exec("INSERT INTO mst_Patient (PatientUserID, TrainingGroupID) VALUES (10, 50)");
        if (c.shared) {
            AddPatient(11, "kimura", "キムラ");
            env->Exec("INSERT INTO mst_Patient (PatientUserID, TrainingGroupID) VALUES (11, 50)");
        }
        AddRuns(10, 5);
        const std::string before = menus();
        rec.Clear();
        Export(10, Path());
        ASSERT_EQ(LastBox(), kDone) << BoxLog();
        auto& s = Screen();
        ChoosePage(s.TabSheetImport);
        for (int trip = 1; trip <= 2; ++trip) {
            Open(Path());
            ImportNoDialog("ignored", 0, {MsgResult::Yes});
            ASSERT_EQ(LastBox(), xtest::ImportDone()) << BoxLog();
            EXPECT_EQ(menus(), before) << "trip " << trip;
        }
        // Menu 50 changed since the file was made: the file's menu is the patient's own copy.
        env->Exec("UPDATE mst_TrainingGroupDetail SET Count = 20 WHERE TrainingGroupID = 50");
        Open(Path());
        ImportNoDialog("ignored", 0, {MsgResult::Yes});
        ASSERT_EQ(LastBox(), xtest::ImportDone()) << BoxLog();
        EXPECT_EQ(menus(), std::string("50:") + std::to_string(c.attribute) + ":" +
                               (c.shared ? "false" : "true") + ",51:2:false / 10:51" +
                               (c.shared ? ",11:50" : ""));
        EXPECT_EQ(S("SELECT string_agg(TrainingID || ' ' || Count, ',' ORDER BY DetailNo) FROM "
                    "mst_TrainingGroupDetail WHERE TrainingGroupID = 51"),
                  "1 0,2 15");
    }
}

// A copy an import must make (the menu changed here since the file was made) is found in
// トレーニング管理 among the patients' own menus, under the patient's name and login ID, and
// opens there with the file's items.
TEST_F(ExchangeImport, AMenuCopyAnImportMakesIsListedInTrainingManagementUnderThePatient) {
    if (!env) return;
    AddPatient(10, "yamada");
    AddMenu(50, 1, "計算トレーニング", 1);
    AddItem(50, 1, "1, 0, 0, 1, 0, 0, 0, 1");
    AddItem(50, 2, "2, 0, 0, 2, 1, 15, 0, 1");
    env->Exec("INSERT INTO mst_Patient (PatientUserID, TrainingGroupID) VALUES (10, 50)");
    Export(10, Path());
    ASSERT_EQ(LastBox(), kDone) << BoxLog();
    env->Exec("UPDATE mst_TrainingGroupDetail SET Count = 20 WHERE TrainingGroupID = 50");
    auto& s = Screen();
    ChoosePage(s.TabSheetImport);
    Open(Path());
    ImportNoDialog("ignored", 0, {MsgResult::Yes});
    ASSERT_EQ(LastBox(), xtest::ImportDone()) << BoxLog();
    const int copy =
        std::stoi(S("SELECT TrainingGroupID FROM mst_Patient WHERE PatientUserID = 10"));
    ASSERT_NE(copy, 50);

    manager::TFormTraining f;
    f.show();
    ASSERT_GE(f.TabTraining->count(), 2);
    ASSERT_TRUE(solvane::test::Press(f.TabTraining, f.TabTraining->tabRect(1).center()));
    EXPECT_EQ(f.TabTraining->tabText(1), QStringLiteral("個人メニュー"));
    QTreeWidget* list = f.ListTraining;
    ASSERT_EQ(list->topLevelItemCount(), 1);
    QTreeWidgetItem* row = list->topLevelItem(0);
    EXPECT_EQ(row->data(0, Qt::UserRole).toInt(), copy);
    EXPECT_EQ(row->text(0), QStringLiteral("計算トレーニング"));
    EXPECT_EQ(row->text(1), QStringLiteral("山田 花子（yamada）"));
    EXPECT_EQ(list->headerItem()->text(1), QStringLiteral("利用者"));
    EXPECT_FALSE(f.BitBtnAdd->isVisible());  // a patient's menu is made on their karte
    ASSERT_TRUE(solvane::test::DoublePress(list->viewport(), list->visualItemRect(row).center()));
    ASSERT_NE(f.Detail, nullptr);
    EXPECT_EQ(f.Detail->GroupID, std::to_string(copy));
    EXPECT_EQ(f.Detail->PatientID, "10");
    EXPECT_EQ(f.Detail->ListTraining->topLevelItemCount(), 2);
    // Back on the recommended tab, the copy is not offered to everyone.
    ASSERT_TRUE(solvane::test::Press(f.BitBtnBack));
    ASSERT_TRUE(solvane::test::Press(f.TabTraining, f.TabTraining->tabRect(0).center()));
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        EXPECT_NE(list->topLevelItem(i)->data(0, Qt::UserRole).toInt(), copy);
}

// A copy cut short (stopped at 99 % of its bytes): the records read whole are offered, the
// carer asked with いいえ the default; いいえ stores nothing, はい stores what was read and the
// completion says the file was cut.
TEST_F(ExchangeImport, ACutCopyOffersTheRecordsReadWholeAndStoresThemOnlyWhenTold) {
    if (!env) return;
    MakeFile(40);
    const std::string whole = xtest::FileBytes(Path());
    xtest::PutBytes(Path(), whole.substr(0, whole.size() * 99 / 100));
    for (const MsgResult answer : {MsgResult::No, MsgResult::Yes}) {
        SCOPED_TRACE(answer == MsgResult::Yes ? "はい" : "いいえ");
        rec.Clear();
        const std::string before = Everything();
        Open(Path());
        ASSERT_EQ(rec.Count(), 0u) << BoxLog();
        ImportNoDialog(answer == MsgResult::Yes ? "copy" : "none", 1, {answer});
        ASSERT_GE(rec.Count(), 2u) << BoxLog();
        const std::string question = rec.Boxes()[0].text.toStdString();
        EXPECT_NE(question.find("このファイルは途中で切れています"), std::string::npos) << question;
        EXPECT_EQ(
            platform::DefaultAnswer(platform::MsgButtons::YesNo, rec.Boxes()[0].defaultButton),
            MsgResult::No);
        const size_t at = question.find("トレーニング履歴 ");
        ASSERT_NE(at, std::string::npos) << question;
        const int read = std::stoi(question.substr(at + std::string("トレーニング履歴 ").size()));
        EXPECT_NE(question.find("（ファイルの先頭では 40 件）"), std::string::npos) << question;
        const size_t tat = question.find("筆記試験履歴 ");
        ASSERT_NE(tat, std::string::npos) << question;
        const int tests = std::stoi(question.substr(tat + std::string("筆記試験履歴 ").size()));
        EXPECT_NE(question.find("（ファイルの先頭では 2 件）"), std::string::npos) << question;
        EXPECT_LT(read + tests, 42) << "the cut record is not offered";
        EXPECT_GT(read, 0);
        if (answer == MsgResult::No) {
            EXPECT_EQ(LastBox(), "何も登録していません。");
            EXPECT_EQ(Everything(), before);
            continue;
        }
        EXPECT_NE(LastBox().find("ファイルが途中で切れていたため、読み込めた記録だけを取り込みまし"
                                 "た（トレーニング履歴 " +
                                 std::to_string(read) + " 件"),
                  std::string::npos)
            << LastBox();
        const std::string copy = std::to_string(UserOf("copy"));
        EXPECT_EQ(S("SELECT COUNT(*) FROM tbl_TrainingHistory WHERE UserID = " + copy),
                  std::to_string(read));
        EXPECT_EQ(S("SELECT COUNT(*) FROM tbl_WriteTestHistory WHERE UserID = " + copy),
                  std::to_string(tests));
    }
}

// Runs and written tests dated after today (a machine whose clock was wrong) are listed with
// their date before anything is stored, each with its own choice as the tablet import offers
// it: kept as dated, dated today, or left out (the default), which stores it not and names it
// in the completion. Brought again, the file's dated records are offered again and nothing
// stored doubles.
TEST_F(ExchangeImport, RecordsDatedAfterTodayAreDecidedOneByOne) {
    if (!env) return;
    platform::ScopedFakeClock clock(0, QDateTime(QDate(2024, 4, 1), QTime(9, 0)));
    WriteFile(Path(), {0, 0, 0, 0, 4, 3},
              {UserRecord(),
               RunRecord("20240331", "1", "50"),
               RunRecord("20240402", "2", "60"),
               RunRecord("20240403", "3", "70"),
               RunRecord("20240404", "4", "80"),
               {"20240401", "9", "2", "0", "10", ""},
               {"20240501", "10", "2", "0", "12", ""},
               {"20240502", "11", "2", "0", "14", ""}});
    struct Case {
        const char* label;
        int choice;  // steps down the choices: 0 取り込まない, 1 この日付のまま, 2 今日の日付に直す
    };
    const Case first[] = {
        {"トレーニング履歴の2件目（2024/04/02 09:30:00）", 2},
        {"トレーニング履歴の3件目（2024/04/03 09:30:00）", 1},
        {"トレーニング履歴の4件目（2024/04/04 09:30:00）", 0},
        {"筆記試験履歴の2件目（2024/05/01）", 1},
        {"筆記試験履歴の3件目（2024/05/02）", 0},
    };
    QTreeWidget* dated = Screen().ListDated;
    Open(Path());
    ASSERT_TRUE(rec.Boxes().empty()) << BoxLog();
    EXPECT_FALSE(dated->isVisible());
    ImportNoDialog("yamada");
    ASSERT_EQ(rec.Count(), 1u) << BoxLog();
    EXPECT_NE(LastBox().find("今日より後の日付の記録が 5 件あります"), std::string::npos)
        << LastBox();
    EXPECT_EQ(S("SELECT COUNT(*) FROM mst_User WHERE LoginID = 'yamada'"), "0")
        << "nothing stored before the choices";
    ASSERT_TRUE(dated->isVisible());
    ASSERT_EQ(dated->topLevelItemCount(), 5) << "yesterday and today are not listed";
    for (const Case& c : first) {
        SCOPED_TRACE(c.label);
        mtest::ChooseDated(dated, QString::fromUtf8(c.label), c.choice);
    }
    if (const QString grab = qEnvironmentVariable("SOLVANE_GRAB_DIR"); !grab.isEmpty())
        Screen().grab().save(grab + "/exchange-import-dated.png");
    rec.Clear();
    ImportNoDialog("yamada");
    ASSERT_EQ(rec.Count(), 1u) << BoxLog();
    EXPECT_EQ(LastBox(),
              xtest::ImportDone(
                  "\n\n今日より後の日付の 1 件は、日付を今日に直して取り込みました。\n\n今日より"
                  "後の日付の次の 2 件は取り込みませんでした（ファイルにはそのまま残っていま"
                  "す）。\n　トレーニング履歴の4件目（2024/04/04 09:30:00）\n　筆記試験履歴の3件"
                  "目（2024/05/02）"));
    EXPECT_FALSE(dated->isVisible());
    const int uid = UserOf("yamada");
    const std::string runs =
        "SELECT string_agg(TrainingDate || ' ' || round(ResultMark::numeric), ',' ORDER BY "
        "HistoryNo) FROM tbl_TrainingHistory WHERE UserID = " +
        std::to_string(uid);
    EXPECT_EQ(S(runs), "20240331 50,20240401 60,20240403 70");
    EXPECT_EQ(TestsOf(uid), "20240401 2 0 10 ;20240501 2 0 12 ");

    // Again: the records left out are offered again; the one kept as dated is there already.
    Open(Path());
    rec.Clear();
    ImportNoDialog("ignored", 0);
    ASSERT_EQ(dated->topLevelItemCount(), 5) << BoxLog();
    mtest::ChooseDated(dated, QStringLiteral("トレーニング履歴の3件目"), 1);
    mtest::ChooseDated(dated, QStringLiteral("トレーニング履歴の4件目"), 1);
    rec.Clear();
    ImportNoDialog("ignored", 0, {MsgResult::Yes});
    EXPECT_NE(LastBox().find(kDone), std::string::npos) << BoxLog();
    EXPECT_EQ(S(runs), "20240331 50,20240401 60,20240403 70,20240404 80");
    EXPECT_EQ(TestsOf(uid), "20240401 2 0 10 ;20240501 2 0 12 ");
}

// A photo written in lower-case hexadecimal is taken and stored as the
// fingerprint is, in upper case; the patient list shows the person brought
// in at once.
TEST_F(ExchangeImport, ALowerCasePhotoIsTakenAndTheListShowsTheNewPerson) {
    if (!env) return;
    std::string photo = xtest::PhotoHex();
    for (char& ch : photo) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    {
        CUserDataExchange x;
        ASSERT_TRUE(x.OpenWrite(Path(), {1, 0, 0, 0, 0, 0}));
        ASSERT_TRUE(x.WriteRecord(UserRecord()));
        ASSERT_TRUE(x.WriteString(photo));
    }
    Screen().ListPatients();
    Open(Path());
    ASSERT_TRUE(rec.Boxes().empty()) << BoxLog();
    ImportNoDialog("yamada");
    ASSERT_EQ(LastBox(), xtest::ImportDone()) << BoxLog();
    const int uid = UserOf("yamada");
    EXPECT_EQ(S("SELECT PhotoFile FROM mst_User WHERE UserID = " + std::to_string(uid)),
              xtest::PhotoHex());
    bool listed = false;
    QTreeWidget* list = Screen().ListUser;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        listed = listed || list->topLevelItem(i)->data(0, Qt::UserRole).toInt() == uid;
    EXPECT_TRUE(listed) << "the list was refreshed";
}

// A header whose counts do not fit the records (no menu items announced
// over a menu that has one) is named as the place that is wrong, with what
// it announces, not as a training run's number of values alone.
TEST_F(ExchangeImport, AHeaderThatDoesNotFitTheRecordsIsNamed) {
    if (!env) return;
    WriteFile(Path(), {0, 0, 1, 0, 1, 0},
              {UserRecord(),
               {"1", "メニュー", "", "説明", "1"},
               {"1", "0", "0", "1", "0", "0", "0", "1", "0", "0"},
               RunRecord("20240105", "1", "50")});
    Open(Path());
    ASSERT_TRUE(rec.Boxes().empty()) << BoxLog();
    const std::string before = Everything();
    ImportNoDialog("yamada");
    EXPECT_NE(LastBox().find("ここにあるのはトレーニングメニューの項目です。ファイルの先頭（ヘッダ"
                             "ー）が示す件数（指紋 なし、トレーニングメニュー あり、メニューの項目 "
                             "0 件、トレーニング履歴 1 件、筆記試験履歴 0 件）"),
              std::string::npos)
        << LastBox();
    EXPECT_EQ(Everything(), before);
}

// 中止 while the import stores (its last written test held on the server):
// the window takes it, the server is as it was, and the file is still in
// hand: インポート then brings it in whole.
TEST_F(ExchangeImport, CancelWhileStoringLeavesTheServerAsItWasAndTheFileInHand) {
    if (!env) return;
    MakeFile(300);
    env->Exec(
        "CREATE FUNCTION hold_import() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN IF "
        "NEW.ResultMark = 40 THEN PERFORM pg_advisory_xact_lock(42); END IF; RETURN NEW; END $$");
    env->Exec(
        "CREATE TRIGGER hold_import BEFORE INSERT ON tbl_WriteTestHistory FOR EACH ROW EXECUTE "
        "FUNCTION hold_import()");
    const std::string before = Everything();
    const std::string file = xtest::FileBytes(Path());
    Open(Path());
    ASSERT_EQ(rec.Count(), 0u) << LastBox();
    PGconn* gate = env->Db().adminConnect();
    solvane::test::QueryScalar(gate, "SELECT pg_advisory_lock(42)::text");
    bool cancelled = false, released = false;
    int ticks = 0;
    QElapsedTimer waited;
    waited.start();
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        ++ticks;
        // Never held for ever: a 中止 that cannot be pressed fails the test.
        if (!cancelled && !released && waited.elapsed() > 120000) {
            released = true;
            solvane::test::QueryScalar(gate, "SELECT pg_advisory_unlock(42)::text");
        }
        if (cancelled || released || !Screen().ButtonCancel2->isVisible()) return;
        if (S("SELECT COUNT(*) FROM pg_locks l JOIN pg_stat_activity a ON a.pid = l.pid WHERE "
              "NOT l.granted AND l.locktype = 'advisory' AND a.datname = current_database()") !=
            "1")
            return;
        if (const QString grab = qEnvironmentVariable("SOLVANE_GRAB_DIR"); !grab.isEmpty())
            Screen().grab().save(grab + "/exchange-import-working.png");
        // While the worker runs, only 中止 takes input.
        ASSERT_TRUE(solvane::test::ClickThroughWindow(Screen().BitBtnOpen));
        ASSERT_TRUE(solvane::test::Press(Screen().ButtonCancel2));
        cancelled = true;
        solvane::test::QueryScalar(gate, "SELECT pg_advisory_unlock(42)::text");
    });
    poll.start();
    Screen().show();
    ChoosePage(Screen().TabSheetImport);
    ImportNoDialog("yamada");
    poll.stop();
    PQfinish(gate);
    EXPECT_TRUE(cancelled) << "the window took 中止 while the import was held";
    EXPECT_GT(ticks, 1);
    ASSERT_EQ(rec.Count(), 1u) << BoxLog();
    EXPECT_NE(LastBox().find("インポートを中止しました。何も登録していません。"), std::string::npos)
        << LastBox();
    EXPECT_EQ(Everything(), before);
    EXPECT_EQ(xtest::FileBytes(Path()), file);
    EXPECT_FALSE(Screen().ButtonCancel2->isVisible());

    env->Exec("DROP TRIGGER hold_import ON tbl_WriteTestHistory");
    ImportNoDialog("yamada");
    EXPECT_EQ(LastBox(), Done());
    EXPECT_EQ(RunsOf(UserOf("yamada")), runs_);
    EXPECT_EQ(TestsOf(UserOf("yamada")), tests_);
}

// Closing the window while the import stores (held at its last written test) asks what 中止
// asks, いいえ the default: はい stops the work, the window stays, saying so, until the work has
// ended with nothing stored, then closes; いいえ lets the import go on to its end, the window open.
TEST_F(ExchangeImport, ClosingTheWindowMidImportAsksAndWaitsForTheWork) {
    if (!env) return;
    MakeFile(300);
    env->Exec(
        "CREATE FUNCTION hold_import() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN IF "
        "NEW.ResultMark = 40 THEN PERFORM pg_advisory_xact_lock(42); END IF; RETURN NEW; END $$");
    env->Exec(
        "CREATE TRIGGER hold_import BEFORE INSERT ON tbl_WriteTestHistory FOR EACH ROW EXECUTE "
        "FUNCTION hold_import()");
    const std::string before = Everything();
    struct Case {
        MsgResult answer;
        bool stored, closed;
        std::string button;  // 中止 while the work goes on
    };
    for (const Case& c : {Case{MsgResult::Yes, false, true, "中止しています…"},
                          Case{MsgResult::No, true, false, "中止"}}) {
        SCOPED_TRACE(c.answer == MsgResult::Yes ? "はい" : "いいえ");
        screen.reset();
        rec.Clear();
        Open(Path());
        ASSERT_EQ(rec.Count(), 0u) << LastBox();
        PGconn* gate = env->Db().adminConnect();
        solvane::test::QueryScalar(gate, "SELECT pg_advisory_lock(42)::text");
        bool asked = false, stayed = false;
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (asked || !Screen().ButtonCancel2->isVisible()) return;
            if (S("SELECT COUNT(*) FROM pg_locks l JOIN pg_stat_activity a ON a.pid = l.pid "
                  "WHERE NOT l.granted AND l.locktype = 'advisory' AND a.datname = "
                  "current_database()") != "1")
                return;
            asked = true;
            rec.QueueAnswer(c.answer);
            // As the window manager's close (alt+F4) arrives: through the window's own events.
            Screen().windowHandle()->close();
            stayed = Screen().isVisible();
            EXPECT_EQ(Screen().ButtonCancel2->text().toStdString(), c.button);
            solvane::test::QueryScalar(gate, "SELECT pg_advisory_unlock(42)::text");
        });
        poll.start();
        ImportNoDialog("yamada");
        poll.stop();
        PQfinish(gate);
        ASSERT_TRUE(asked);
        EXPECT_TRUE(stayed) << "the window stays while the work runs";
        ASSERT_GE(rec.Count(), 2u) << BoxLog();
        const platform::RecordedMessageBox& question = rec.Boxes()[0];
        EXPECT_NE(question.text.toStdString().find("中止してウィンドウを閉じますか"),
                  std::string::npos)
            << BoxLog();
        EXPECT_EQ(platform::DefaultAnswer(question.buttons, question.defaultButton), MsgResult::No);
        EXPECT_EQ(Everything() != before, c.stored) << LastBox();
        EXPECT_EQ(
            LastBox().find("インポートを中止しました。何も登録していません。") != std::string::npos,
            !c.stored)
            << LastBox();
        QTRY_COMPARE_WITH_TIMEOUT(Screen().isHidden(), c.closed, 5000);
        EXPECT_TRUE(Screen().BitBtnOpen->isEnabled()) << "the controls take input again";
    }
}
