// Staff: patient selection, guided training with its record, and the user selection's rules.
#include <QLineEdit>
#include <QPlainTextEdit>
#include <fstream>
#include <sstream>

#include "client/_formmenuuser.h"
#include "client/_formuserselect.h"
#include "screens_fixture.h"
#include "tests/support/Limitedfield.h"
#include "tests/support/ServerProxy.h"

using namespace screenstest;

class StaffTest : public ::testing::Test {
protected:
    void SetUp() override {
        SOLVANE_REQUIRE_PG_OR_SKIP();
        session = std::make_unique<ClientSession>(Mode::Server);
        session->LinkStaffToInstitution(1);
        // 25 patients in the あ row and one in the か row: two pages under 全員.
        std::string sql;
        for (int i = 0; i < 25; ++i)
            sql += ClientSession::PatientSql(100 + i, "a" + std::to_string(i), "",
                                             "青木" + std::to_string(i), "太郎",
                                             "アオキ" + std::string(1, static_cast<char>('A' + i)));
        sql += ClientSession::PatientSql(200, "k1", "", "加藤", "一郎", "カトウ");
        ASSERT_TRUE(session->Exec(sql));
    }

    void LoginAsAdmin() {
        session->LogInManually(
            QStringLiteral("admin"),
            QString::fromStdString(solvane::test::Env("SOLVANE_TEST_ADMIN_PASSWORD")));
        ASSERT_NE(session->Find(QStringLiteral("FormMenuAdmin")), nullptr);
        ASSERT_TRUE(session->Find(QStringLiteral("FormMenuAdmin"))->isVisible());
    }

    // The trainer guides 加藤 一郎 through one run and, past 20 minutes, ends
    // the session: the comment panel is up.
    client::TFormMenuUser* OneRunThenTheCommentPanel(platform::ScopedFakeClock& clock) {
        LoginAsAdmin();
        session->ClickButton(QStringLiteral("LabelButtonTeachTraining"));
        session->ClickButton(QStringLiteral("BtnIndex02"));
        session->ClickButton(QStringLiteral("BtnUserName01"));
        session->ClickButton(QStringLiteral("BtnEnter"));
        session->ClickButton(QStringLiteral("LabelButtonMenuFree"));
        session->ClickButton(QStringLiteral("LabelButtonMenu1"));
        session->ClickButton(QStringLiteral("LabelButtonPlayStart"));
        session->PlayClick123(clock, 30000);
        session->FunctionButton(true);
        session->FunctionButton();
        clock.advance(21 * 60 * 1000);  // past 20 minutes: no question
        session->FunctionButton();      // 指導終了: the comment panel
        return session->Find<client::TFormMenuUser>(QStringLiteral("FormMenuUser"));
    }

    // Patient 201 "加藤 太郎😀" (login k2, pw2222) with the trainer message "がんばって😀", stored
    // by an installation older than the text checks, which the set-up then brought in.
    void AddRowsOlderThanTheChecks() {
        std::ifstream in(solvane::test::DbDir() + "/textchecks.sql");
        std::ostringstream checks;
        checks << in.rdbuf();
        ASSERT_FALSE(checks.str().empty());
        ASSERT_TRUE(session->Exec(
            "ALTER TABLE mst_User DROP CONSTRAINT sjis_mst_user_name;"
            "ALTER TABLE mst_UserStatus DROP CONSTRAINT sjis_mst_userstatus_trainermessage;" +
            ClientSession::PatientSql(201, "k2", "pw2222", "加藤", "太郎😀", "カトウタ",
                                      "がんばって😀")));
        ASSERT_TRUE(session->Exec(checks.str()));
    }

    client::TFormUserSelect* Select() {
        return session->Find<client::TFormUserSelect>(QStringLiteral("FormUserSelect"));
    }

    std::unique_ptr<ClientSession> session;
    platform::ScopedMessageBoxRecorder boxes;
};

TEST_F(StaffTest, GuidedTrainingIsRecordedWithCommentAndMarkedRuns) {
    platform::ScopedFakeClock clock(10000, QDateTime(QDate(2024, 4, 1), QTime(9, 5, 0)));
    session->Start();
    LoginAsAdmin();
    EXPECT_EQ(session->Main()->LabelButtonFunc->Caption(), QStringLiteral("ﾛｸﾞｱｳﾄ"));
    session->ClickButton(QStringLiteral("LabelButtonTeachTraining"));
    client::TFormUserSelect* sel = Select();
    ASSERT_NE(sel, nullptr);
    EXPECT_EQ(sel->Caption(), QStringLiteral("【指導ユーザー選択】 画面"));
    EXPECT_EQ(sel->PageCount, 2);
    EXPECT_TRUE(sel->BtnPageNext->isEnabled());
    session->ClickButton(QStringLiteral("BtnPageNext"));
    EXPECT_EQ(sel->ShownCount, 2);                       // 26 patients: 24 + 2
    session->ClickButton(QStringLiteral("BtnIndex02"));  // か
    EXPECT_EQ(sel->Page, 0);
    ASSERT_EQ(sel->ShownCount, 1);
    EXPECT_EQ(sel->NameButtons[0]->Caption(), QStringLiteral("加藤 一郎"));
    EXPECT_FALSE(sel->BtnEnter->isEnabled());
    session->ClickButton(QStringLiteral("BtnUserName01"));
    session->ClickButton(QStringLiteral("BtnEnter"));

    // The patient menu of the guided training.
    ASSERT_NE(session->Find(QStringLiteral("FormMenuUser")), nullptr);
    EXPECT_TRUE(session->Find(QStringLiteral("ShapeTeaching"))->isVisible());
    EXPECT_EQ(session->Main()->LabelButtonFunc->Caption(), QStringLiteral("指導終了"));
    session->ClickButton(QStringLiteral("LabelButtonMenuFree"));
    session->ClickButton(QStringLiteral("LabelButtonMenu1"));
    session->ClickButton(QStringLiteral("LabelButtonPlayStart"));
    session->PlayClick123(clock, 30000);
    session->ClickButton(QStringLiteral("LabelButtonNextActionRetry"));
    session->PlayClick123(clock, 25000);
    session->FunctionButton(true);  // back from the exercise
    session->FunctionButton();      // back from the free-training menu
    auto* menu = session->Find<client::TFormMenuUser>(QStringLiteral("FormMenuUser"));
    ASSERT_TRUE(menu->isVisible());
    EXPECT_EQ(session->Main()->LabelButtonFunc->Tag, client::CMD_TEACH_END);

    // Ending early asks first; No keeps the panel.
    session->FunctionButton();
    ASSERT_TRUE(menu->PanelTeachComment->isVisible());
    menu->MemoComment->setPlainText(QStringLiteral("good\ntired"));
    boxes.QueueAnswer(platform::MsgResult::No);
    session->ClickButton(QStringLiteral("LabelButtonClose"));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text,
              QStringLiteral("指導時間が20分経過していません。終了してもよろしいですか？"));
    EXPECT_EQ(boxes.Last().caption, QStringLiteral("警告"));
    EXPECT_TRUE(menu->PanelTeachComment->isVisible());
    // The row was written at the start and holds the runs so far.
    EXPECT_EQ(session->Count("tbl_TrainingGroupHistory"), 1);
    boxes.QueueAnswer(platform::MsgResult::Yes);
    session->ClickButton(QStringLiteral("LabelButtonClose"));

    // One group row; both runs carry its number and the trainer; the user selection is back.
    ASSERT_EQ(session->Count("tbl_TrainingGroupHistory", "UserID = 200"), 1);
    const std::string comment =
        session->Scalar("SELECT Comment FROM tbl_TrainingGroupHistory WHERE UserID = 200");
    EXPECT_EQ(comment.substr(0, 13), "good\r\ntired\r\n");
    EXPECT_NE(comment.find("[--TeachStartStopTime--],09,05,00,"), std::string::npos) << comment;
    EXPECT_EQ(comment.substr(comment.size() - 2), "\r\n");
    EXPECT_EQ(session->Scalar(
                  "SELECT GroupHistoryNo || ',' || TrainerUserID FROM tbl_TrainingGroupHistory"),
              "1,1");
    EXPECT_EQ(session->Count("tbl_TrainingHistory",
                             "UserID = 200 AND GroupHistoryNo = 1 AND TrainerUserID = 1"),
              2);
    ASSERT_NE(Select(), nullptr);
    EXPECT_TRUE(Select()->isVisible());
    EXPECT_FALSE(client::CDBMain::Instance()->IsPatientSet());
    EXPECT_TRUE(client::CDBMain::Instance()->IsStaffSet());
}

// Closing the client during a guided training (a close request from the
// desktop, "終了" or the exit gesture all close the main window) leaves it as
// 指導終了 would: the session's row is written and its runs point at it. From
// the exercise and from the patient menu; a session without runs writes none.
TEST_F(StaffTest, ClosingTheClientDuringGuidedTrainingKeepsTheSession) {
    enum class Where { Exercise, PatientMenu, CommentPanel, NoRun };
    for (Where where : {Where::Exercise, Where::PatientMenu, Where::CommentPanel, Where::NoRun}) {
        SCOPED_TRACE(static_cast<int>(where));
        platform::ScopedFakeClock clock(10000, QDateTime(QDate(2024, 4, 1), QTime(9, 5, 0)));
        session->Start();
        LoginAsAdmin();
        session->ClickButton(QStringLiteral("LabelButtonTeachTraining"));
        session->ClickButton(QStringLiteral("BtnIndex02"));
        session->ClickButton(QStringLiteral("BtnUserName01"));
        session->ClickButton(QStringLiteral("BtnEnter"));
        if (where != Where::NoRun) {
            session->ClickButton(QStringLiteral("LabelButtonMenuFree"));
            session->ClickButton(QStringLiteral("LabelButtonMenu1"));
            session->ClickButton(QStringLiteral("LabelButtonPlayStart"));
            session->PlayClick123(clock, 30000);
        }
        if (where == Where::PatientMenu || where == Where::CommentPanel) {
            session->FunctionButton(true);
            session->FunctionButton();
        }
        if (where == Where::CommentPanel) {
            clock.advance(21 * 60 * 1000);
            session->FunctionButton();
            auto* menu = session->Find<client::TFormMenuUser>(QStringLiteral("FormMenuUser"));
            ASSERT_TRUE(menu->PanelTeachComment->isVisible());
            menu->MemoComment->setPlainText(QStringLiteral("途中で終了"));
        }
        clock.advance(60 * 1000);
        session->Main()->close();
        Settle();
        const int rows = where == Where::NoRun ? 0 : 1;
        EXPECT_EQ(session->Count("tbl_TrainingGroupHistory", "UserID = 200"), rows);
        EXPECT_EQ(session->Count("tbl_TrainingHistory", "UserID = 200 AND GroupHistoryNo = 1"),
                  rows);
        if (where == Where::CommentPanel) {
            EXPECT_EQ(session->Scalar("SELECT split_part(Comment, E'\\r', 1) FROM "
                                      "tbl_TrainingGroupHistory WHERE UserID = 200"),
                      "途中で終了");
        }
        EXPECT_EQ(boxes.Count(), 0u) << boxes.Last().text.toStdString();
        EXPECT_FALSE(client::CDBMain::Instance()->Teach.Running);
        session.reset();
        boxes.Clear();
        SetUp();  // a fresh database and client for the next way
    }
}

TEST_F(StaffTest, EndingWithoutRunsWritesNothingAndCancelReturnsToStaffMenu) {
    session->Start();
    LoginAsAdmin();
    session->ClickButton(QStringLiteral("LabelButtonTeachTraining"));
    session->ClickButton(QStringLiteral("BtnUserName01"));
    session->ClickButton(QStringLiteral("BtnEnter"));
    ASSERT_TRUE(session->Find(QStringLiteral("FormMenuUser"))->isVisible());
    session->FunctionButton();  // 指導終了 with no saved run
    EXPECT_EQ(session->Count("tbl_TrainingGroupHistory"), 0);
    ASSERT_TRUE(Select()->isVisible());
    session->ClickButton(QStringLiteral("BtnCancel"));
    EXPECT_TRUE(session->Find(QStringLiteral("FormMenuAdmin"))->isVisible());
    EXPECT_EQ(session->Main()->LabelButtonFunc->Caption(), QStringLiteral("ﾛｸﾞｱｳﾄ"));
}

TEST_F(StaffTest, SelectionRefusesSomeoneWhoBecameStaff) {
    session->Start();
    LoginAsAdmin();
    session->ClickButton(QStringLiteral("LabelButtonSelfTraining"));
    client::TFormUserSelect* sel = Select();
    EXPECT_EQ(sel->Caption(), QStringLiteral("【自習ユーザー選択】 画面"));
    session->ClickButton(QStringLiteral("BtnIndex02"));
    session->ClickButton(QStringLiteral("BtnUserName01"));
    ASSERT_TRUE(session->Exec("UPDATE mst_User SET TrainerFlg = true WHERE UserID = 200"));
    session->ClickButton(QStringLiteral("BtnEnter"));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, QStringLiteral("患者の情報取得に失敗しました。"));
    EXPECT_TRUE(sel->isVisible());
    EXPECT_FALSE(client::CDBMain::Instance()->IsPatientSet());
    EXPECT_EQ(client::CDBMain::Instance()->Staff.UserID, 1);  // the logged-in staff member stays
}

TEST_F(StaffTest, FailedGroupSaveKeepsSessionAndCommentForAnotherTry) {
    platform::ScopedFakeClock clock(10000);
    session->Start();
    auto* menu = OneRunThenTheCommentPanel(clock);
    menu->MemoComment->setPlainText(QStringLiteral("よくできました"));
    // The application role may not change the row for now, so the save fails.
    ASSERT_TRUE(session->Exec("REVOKE UPDATE ON tbl_TrainingGroupHistory FROM " +
                              solvane::test::Env("SOLVANE_PG_APPUSER", "velmora")));
    boxes.QueueAnswer(platform::MsgResult::Yes);  // try again
    session->ClickButton(QStringLiteral("LabelButtonClose"));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_TRUE(boxes.Last().text.startsWith(QStringLiteral("指導訓練記録に失敗しました。")));
    EXPECT_EQ(boxes.Last().buttons, platform::MsgButtons::YesNo);
    menu = session->Find<client::TFormMenuUser>(QStringLiteral("FormMenuUser"));
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(menu->isVisible());
    EXPECT_TRUE(client::CDBMain::Instance()->Teach.Running);
    EXPECT_EQ(menu->MemoComment->toPlainText(), QStringLiteral("よくできました"));

    ASSERT_TRUE(session->Exec("GRANT UPDATE ON tbl_TrainingGroupHistory TO " +
                              solvane::test::Env("SOLVANE_PG_APPUSER", "velmora")));
    session->FunctionButton();  // 指導終了 again: the panel, then save
    ASSERT_TRUE(menu->PanelTeachComment->isVisible());
    session->ClickButton(QStringLiteral("LabelButtonClose"));
    EXPECT_EQ(session->Count("tbl_TrainingGroupHistory", "UserID = 200"), 1);
    EXPECT_NE(
        session->Scalar("SELECT Comment FROM tbl_TrainingGroupHistory").find("よくできました"),
        std::string::npos);
}

// The end-of-session comment keeps the one rule of a limited field (400 characters), as every
// limited field of the manager does; a full comment is stored whole.
TEST_F(StaffTest, TheCommentRefusesWhatWouldPassItsLimitAndKeepsItsEnd) {
    platform::ScopedFakeClock clock(10000);
    session->Start();
    auto* menu = OneRunThenTheCommentPanel(clock);
    ltest::ExpectKeepsWithinLimit(
        {"end-of-session comment", menu->MemoComment, {platform::LimitUnit::Characters, 400}});
    const QString full = ltest::FullText({platform::LimitUnit::Characters, 400}, 400);
    menu->MemoComment->setPlainText(full);
    session->ClickButton(QStringLiteral("LabelButtonClose"));
    ASSERT_EQ(session->Count("tbl_TrainingGroupHistory", "UserID = 200"), 1);
    EXPECT_EQ(session->Scalar("SELECT Comment FROM tbl_TrainingGroupHistory")
                  .rfind(full.toStdString() + "\r\n[--TeachStartStopTime--],", 0),
              0u);
}

TEST_F(StaffTest, ACommentTheDatabaseCannotHoldIsRefusedAndKeptForMending) {
    platform::ScopedFakeClock clock(10000);
    session->Start();
    auto* menu = OneRunThenTheCommentPanel(clock);
    for (const QString& bad : {QStringLiteral("よくできました😀"), QString(QChar(0xE000))}) {
        SCOPED_TRACE(bad.toStdString());
        menu->MemoComment->setPlainText(bad);
        const size_t before = boxes.Count();
        session->ClickButton(QStringLiteral("LabelButtonClose"));
        ASSERT_EQ(boxes.Count(), before + 1);
        EXPECT_TRUE(boxes.Last().text.contains(QStringLiteral("評価コメント")));
        ASSERT_TRUE(menu->PanelTeachComment->isVisible());
        EXPECT_EQ(menu->MemoComment->toPlainText(), bad);
        EXPECT_EQ(session->Scalar("SELECT Comment FROM tbl_TrainingGroupHistory WHERE UserID = 200")
                      .rfind("[--TeachStartStopTime--],", 0),
                  0u);
    }
    // 〜 is held as the form that reads back the same on every path.
    menu->MemoComment->setPlainText(QStringLiteral("よくできました〜"));
    session->ClickButton(QStringLiteral("LabelButtonClose"));
    EXPECT_EQ(session->Count("tbl_TrainingGroupHistory", "UserID = 200"), 1);
    EXPECT_NE(session->Scalar("SELECT Comment FROM tbl_TrainingGroupHistory")
                  .find("よくできました\xEF\xBD\x9E"),
              std::string::npos);
}

TEST_F(StaffTest, ServerGoneAtTheEndLetsTheTrainerLeaveToTheUserSelection) {
    platform::ScopedFakeClock clock(10000);
    QTemporaryDir passDir;
    solvane::test::ScopedProxyServer server(passDir.path().toStdString());
    server.proxy.Start();                          // every connection of the client goes through it
    client::DataModuleDB->Database->Disconnect();  // the one opened before it, too
    session->Start();
    auto* menu = OneRunThenTheCommentPanel(clock);
    ASSERT_TRUE(menu->PanelTeachComment->isVisible());

    menu->MemoComment->setPlainText(QStringLiteral("よくできました"));
    server.proxy.Stop();  // the server goes away before the end
    session->ClickButton(QStringLiteral("LabelButtonClose"));
    // The end and the comment are kept on this machine, and the trainer is told so in our words.
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_TRUE(boxes.Last().text.startsWith(QStringLiteral("データベースサーバー「")))
        << boxes.Last().text.toStdString();
    EXPECT_TRUE(boxes.Last().text.endsWith(
        QStringLiteral("」に接続できません。サーバーのマシンとネットワークを確かめてください。\n"
                       "指導訓練の終了とコメントは、サーバーにつながるまでこのパソコンに"
                       "預かっています。つながったときに記録します。")))
        << boxes.Last().text.toStdString();
    EXPECT_EQ(boxes.Last().caption, QStringLiteral("お知らせ"));
    ASSERT_NE(Select(), nullptr);
    EXPECT_TRUE(Select()->isVisible());
    EXPECT_EQ(session->Main()->LabelButtonFunc->Caption(), QStringLiteral("戻る"));
    EXPECT_FALSE(client::CDBMain::Instance()->IsPatientSet());
    EXPECT_FALSE(client::CDBMain::Instance()->Teach.Running);

    server.proxy.Start();
    // The row as it stood at the last run: written at the start, counted up with the run.
    EXPECT_EQ(session->Count("tbl_TrainingGroupHistory",
                             "UserID = 200 AND TrainingSecond >= 30 AND NOT Completed"),
              1);
    EXPECT_EQ(session->Count("tbl_TrainingHistory", "UserID = 200 AND TrainerUserID = 1"), 1);
    // The next patient chosen reaches the server: the kept end goes with it.
    session->ClickButton(QStringLiteral("BtnIndex02"));  // the list, read again
    session->ClickButton(QStringLiteral("BtnUserName01"));
    session->ClickButton(QStringLiteral("BtnEnter"));
    EXPECT_EQ(session->Count("tbl_TrainingGroupHistory",
                             "UserID = 200 AND Completed AND "
                             "Comment LIKE 'よくできました%'"),
              1);
}

// Rows stored before the database refused text Shift_JIS cannot hold: the server cannot send them
// over the client's SJIS connection. The list keeps every other row, names the bad one with "〓"
// and says so in Japanese; that patient still logs in, and so does everyone else.
TEST_F(StaffTest, RowsSjisCannotCarryCostNoOtherRowAndTheirPatientsStillLogIn) {
    AddRowsOlderThanTheChecks();
    session->Start();
    LoginAsAdmin();
    session->ClickButton(QStringLiteral("LabelButtonTeachTraining"));
    client::TFormUserSelect* sel = Select();
    ASSERT_NE(sel, nullptr);
    EXPECT_EQ(sel->TotalCount, 27);
    session->ClickButton(QStringLiteral("BtnIndex02"));  // か
    ASSERT_EQ(sel->ShownCount, 2);
    EXPECT_EQ(sel->NameButtons[0]->Caption(), QStringLiteral("加藤 一郎"));
    EXPECT_EQ(sel->NameButtons[1]->Caption(), QStringLiteral("加藤 太郎〓"));
    ASSERT_EQ(boxes.Count(), 1u) << "told once, not on every page";
    EXPECT_EQ(boxes.Last().caption, QStringLiteral("お知らせ"));
    EXPECT_TRUE(boxes.Last().text.contains(QStringLiteral("「〓」")))
        << boxes.Last().text.toStdString();
    session->ClickButton(QStringLiteral("BtnIndexAll"));
    EXPECT_EQ(sel->ShownCount, 24);
    EXPECT_EQ(boxes.Count(), 1u);

    // The patient with the bad name is chosen and guided like any other.
    session->ClickButton(QStringLiteral("BtnIndex02"));
    EXPECT_EQ(boxes.Count(), 1u) << "told once while the screen is shown";
    session->ClickButton(QStringLiteral("BtnUserName02"));
    session->ClickButton(QStringLiteral("BtnEnter"));
    ASSERT_NE(session->Find(QStringLiteral("FormMenuUser")), nullptr);
    EXPECT_TRUE(session->Find(QStringLiteral("FormMenuUser"))->isVisible());
    EXPECT_EQ(client::CDBMain::Instance()->Patient.UserID, 201);
    EXPECT_EQ(client::CDBMain::Instance()->Patient.Name, "太郎〓");
}

TEST_F(StaffTest, APatientWhoseRowsSjisCannotCarryLogsInAndSeesTheMessage) {
    AddRowsOlderThanTheChecks();
    session->Start();
    session->LogInManually(QStringLiteral("k2"), QStringLiteral("pw2222"));
    ASSERT_NE(session->Find(QStringLiteral("FormMenuUser")), nullptr);
    ASSERT_TRUE(session->Find(QStringLiteral("FormMenuUser"))->isVisible());
    EXPECT_EQ(session->Find<QLabel>(QStringLiteral("LabelUserInfo"))->text(),
              QStringLiteral("ようこそ、「加藤 太郎〓」さん"));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().caption, QStringLiteral("トレーナーからのメッセージ"));
    EXPECT_EQ(boxes.Last().text, QStringLiteral("がんばって〓"));
    EXPECT_EQ(session->Scalar("SELECT Logined || ',' || MessageRead FROM mst_UserStatus WHERE "
                              "UserID = 201"),
              "1,0");
}
