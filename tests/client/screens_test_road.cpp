// The road of one training run: login, menu, Click 1-2-3, result, logout.
#include <QAbstractButton>
#include <QLineEdit>
#include <QTreeWidget>

#include "client/_formlogin.h"
#include "client/_formmenuplay.h"
#include "client/_formmenurecommend.h"
#include "client/_formmenuuser.h"
#include "client/components/Panel.h"
#include "client/components/_frame10select.h"
#include "client/components/_frameinputalpha.h"
#include "client/components/_frameranking.h"
#include "exercises/_formgroupplay.h"
#include "screens_fixture.h"
#include "tests/support/Limitedfield.h"
#include "tests/support/PersonInput.h"
#include "tests/support/ServerProxy.h"

using namespace screenstest;
using client::TLabelButton;

namespace {

// The cast is unchecked, so the widget handed in must really be a client::TPanel. A null pointer
// or another widget type gives undefined behaviour here, not a readable test failure.
QString PanelText(QWidget* w) { return static_cast<client::TPanel*>(w)->Caption(); }

}  // namespace

// Each TEST_P body below runs once per Mode, and the same expectations must hold in both. SQL used
// in these bodies therefore has to be accepted by the databases of both modes and give the same
// text back.
class RoadTest : public ::testing::TestWithParam<Mode> {
protected:
    // On the early return session stays null. The bodies dereference it without a check, so they
    // depend on the skip or failure recorded here to keep googletest from running them.
    void SetUp() override {
        // Only Mode::Server needs PostgreSQL; the Tablet instance goes on without it.
        if (GetParam() == Mode::Server && !solvane::test::PgConfigured()) {
            solvane::test::SkipOrFailWithoutPg();
            return;
        }
        session = std::make_unique<ClientSession>(GetParam());
        // This variable lives outside the session, so the page left by an earlier test would carry
        // over. The menu clicks below expect to start from page 0.
        client::LastMenuPage = 0;
    }
    // The session is closed here, not by the destructor, because members are destroyed in reverse
    // order and boxes would go first. This way a message box opened during shutdown still meets
    // the recorder. Resetting a null session after an early return does nothing.
    void TearDown() override { session.reset(); }

    void LoginByPassword(const QString& id, const QString& pw) { session->LogInManually(id, pw); }

    std::unique_ptr<ClientSession> session;
    // One recorder serves the whole test, so Count() is a running total and Last() is the newest
    // box. A check after a later step must allow for boxes opened earlier, such as the trainer's
    // message at login.
    platform::ScopedMessageBoxRecorder boxes;
};

TEST_P(RoadTest, GuestTrainsClick123WithoutHistory) {
    // Time comes from this clock, not the real one. PlayClick123 receives it with the length of
    // the run, which makes the shown and stored times exact.
    platform::ScopedFakeClock clock(1000);
    session->Start();
    session->ClickButton(QStringLiteral("LabelButtonGuest"));
    // Successive menus use the same object name. This click acts on the guest menu and the next
    // LabelButtonMenu1 on FormMenuPlay, so the order of the clicks decides what is opened.
    session->ClickButton(QStringLiteral("LabelButtonMenu1"));  // 自由トレーニング
    ASSERT_NE(session->Find(QStringLiteral("FormMenuPlay")), nullptr);
    session->ClickButton(QStringLiteral("LabelButtonMenu1"));  // クリック１２３
    client::TFormPlayClick123* play = session->Click123();
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(play->Page, client::PAGE_INPUT);
    // Level 1 is preselected, so the start button can be pressed without choosing a level; that
    // level gives the 5 circles checked below.
    EXPECT_EQ(play->FrameLevel->Select.Selected, 1);
    session->ClickButton(QStringLiteral("LabelButtonPlayStart"));
    EXPECT_EQ(play->Game().Count(), 5);
    // The length is in milliseconds: 12345 is 12.345 seconds and appears as 12.3 with one decimal.
    session->PlayClick123(clock, 12345);
    EXPECT_EQ(play->Page, client::PAGE_OUTPUT);
    EXPECT_EQ(play->PanelOutTime->Caption(), QStringLiteral("12.3 秒"));
    EXPECT_FALSE(play->PanelOutTensuu->isVisible());  // Click 1-2-3 has no score
    EXPECT_FALSE(play->FrameRanking->isVisible());
    // A guest has no stored runs, which is also why the ranking stays hidden on the result page.
    EXPECT_EQ(session->Count("tbl_TrainingHistory"), 0);
    EXPECT_EQ(boxes.Count(), 0u);
}

// A menu shown again starts with an empty hint bar: the hint of the button that opened the
// screen just left no longer applies.
TEST_P(RoadTest, HintBarIsClearedWhenAMenuIsShownAgain) {
    session->AddPatient(2, "p1", "pw1234", "山田", "花子", "ヤマダ");
    session->Start();
    LoginByPassword(QStringLiteral("p1"), QStringLiteral("pw1234"));
    auto* menu = session->Find<client::TFormMenuUser>(QStringLiteral("FormMenuUser"));
    ASSERT_NE(menu, nullptr);
    auto* free = session->Find<TLabelButton>(QStringLiteral("LabelButtonMenuFree"));
    // The handler is called directly with the button as its argument, so the test needs no real
    // pointer movement.
    menu->FormMouseMove(free);
    EXPECT_EQ(menu->PanelMessage->Caption(),
              QStringLiteral("自由に任意なトレーニングが行えます。"));
    session->ClickButton(QStringLiteral("LabelButtonMenuFree"));
    // Opening the next screen hides this menu without destroying it. The menu and free pointers
    // taken above are used again after the return and rely on that.
    ASSERT_FALSE(menu->isVisible());
    session->FunctionButton();  // back to the patient menu
    ASSERT_TRUE(menu->isVisible());
    EXPECT_EQ(menu->PanelMessage->Caption(), QString());
    menu->FormMouseMove(free);  // the same button shows its hint again
    EXPECT_EQ(menu->PanelMessage->Caption(),
              QStringLiteral("自由に任意なトレーニングが行えます。"));
}

TEST_P(RoadTest, PatientTrainsSavesRanksRetriesAndLevelsUp) {
    // The last argument is the trainer's message, which login shows in a box. The tests that leave
    // it out get no such box, and their box counts depend on this.
    session->AddPatient(2, "p1", "pw1234", "山田", "花子", "ヤマダ", "今日もがんばりましょう");
    platform::ScopedFakeClock clock(5000);
    session->Start();
    LoginByPassword(QStringLiteral("p1"), QStringLiteral("pw1234"));
    ASSERT_NE(session->Find(QStringLiteral("FormMenuUser")), nullptr);
    EXPECT_EQ(session->Find<QLabel>(QStringLiteral("LabelUserInfo"))->text(),
              QStringLiteral("ようこそ、「山田 花子」さん"));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().caption, QStringLiteral("トレーナーからのメッセージ"));
    EXPECT_EQ(boxes.Last().text, QStringLiteral("今日もがんばりましょう"));
    // Scalar gives the value back as text, so flags and numbers are compared with strings
    // throughout.
    EXPECT_EQ(session->Scalar("SELECT Logined FROM mst_UserStatus WHERE UserID = 2"), "1");

    session->ClickButton(QStringLiteral("LabelButtonMenuFree"));
    session->ClickButton(QStringLiteral("LabelButtonMenu1"));
    client::TFormPlayClick123* play = session->Click123();
    ASSERT_NE(play, nullptr);
    session->ClickButton(QStringLiteral("LabelButtonPlayStart"));
    session->PlayClick123(clock, 20000);
    ASSERT_EQ(play->Page, client::PAGE_OUTPUT);
    // The row must exist as soon as the result page is up; no further click triggers the save.
    ASSERT_EQ(session->Count("tbl_TrainingHistory"), 1);
    // Joining the columns lets one comparison check six of them. Expected are training 1, level 1,
    // 5 circles, 20000 ms, and 0 for both the group history and the trainer, as this run was
    // started freely by the patient.
    EXPECT_EQ(
        session->Scalar(
            "SELECT TrainingID || ',' || Level || ',' || Count || ',' || ResultTime || ',' || "
            "GroupHistoryNo || ',' || TrainerUserID FROM tbl_TrainingHistory WHERE UserID = 2"),
        "1,1,5,20000,0,0");
    // With a single stored run the current one has to be row 0, in the highlight colour, and its
    // 20000 ms reads 20.0.
    ASSERT_TRUE(play->FrameRanking->isVisible());
    EXPECT_EQ(play->FrameRanking->PanelRankNo[0]->Color(), client::TFrameRanking::CurrentRowColor);
    EXPECT_EQ(PanelText(play->FrameRanking->PanelRankTimeMS[0]), QStringLiteral("20.0 秒"));

    // A faster retry ranks first and is the red row; the slower one follows.
    session->ClickButton(QStringLiteral("LabelButtonNextActionRetry"));
    // Retry goes straight to the play page and skips the conditions page, so PlayClick123 can
    // follow without another press of the start button.
    ASSERT_EQ(play->Page, client::PAGE_PLAY);
    // 9000 ms beats the 20000 ms of the first run, so the new run must push it down to row 1. The
    // colours prove that the highlight follows the current run and is not tied to a row.
    session->PlayClick123(clock, 9000);
    EXPECT_EQ(session->Count("tbl_TrainingHistory", "UserID = 2 AND Level = 1"), 2);
    EXPECT_EQ(PanelText(play->FrameRanking->PanelRankTimeMS[0]), QStringLiteral("9.0 秒"));
    EXPECT_EQ(play->FrameRanking->PanelRankNo[0]->Color(), client::TFrameRanking::CurrentRowColor);
    EXPECT_EQ(play->FrameRanking->PanelRankNo[1]->Color(), client::TFrameRanking::OtherRowColor);

    // Going up raises the level from 1 to 2, which doubles the circles from 5 to 10, and starts
    // the game at once like a retry.
    session->ClickButton(QStringLiteral("LabelButtonNextActionUp"));
    EXPECT_EQ(play->Conditions.Level, 2);
    EXPECT_EQ(play->Game().Count(), 10);
    session->PlayClick123(clock, 15000);
    EXPECT_EQ(
        session->Scalar("SELECT Count FROM tbl_TrainingHistory WHERE UserID = 2 AND Level = 2"),
        "10");
    EXPECT_EQ(session->Count("tbl_TrainingHistory"), 3);
    // Three rows with a highest HistoryNo of 3 fit a numbering that starts at 1 and rises by one
    // for each run, across levels.
    EXPECT_EQ(session->Scalar("SELECT MAX(HistoryNo) FROM tbl_TrainingHistory"), "3");

    // Back to the menu; the trainer's message is not shown again; logout records the state.
    session->FunctionButton(true);  // 戻る, confirmed
    ASSERT_NE(session->Find(QStringLiteral("FormMenuPlay")), nullptr);
    // The same button serves every screen and changes its caption: 戻る goes back one screen here,
    // while on the patient menu it becomes 終了 and logs out. Each FunctionButton() call therefore
    // depends on the screen that is up.
    EXPECT_EQ(session->Main()->LabelButtonFunc->Caption(), QStringLiteral("戻る"));
    session->FunctionButton();  // back to the patient menu
    // The total is still the one box from login, so neither step back added a recorded box.
    EXPECT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(session->Main()->LabelButtonFunc->Caption(), QStringLiteral("終了"));
    session->FunctionButton();  // 終了: logout
    // Logout leads back to the login screen with no patient set, and the Logined flag that login
    // raised to 1 returns to 0.
    EXPECT_TRUE(session->Find(QStringLiteral("PanelAuto"))->isVisible());
    EXPECT_FALSE(client::CDBMain::Instance()->IsPatientSet());
    EXPECT_EQ(session->Scalar("SELECT Logined FROM mst_UserStatus WHERE UserID = 2"), "0");
    // The date is kept as year, month and day without separators. A fixed value is expected, so
    // the client must not take the day from the real calendar here.
    EXPECT_EQ(session->Scalar("SELECT LoginDate FROM mst_UserStatus WHERE UserID = 2"), "20240401");
}

// Covers two refusals: an ID of blanks leaves the login button disabled, and a wrong password is
// turned down by the login itself.
TEST_P(RoadTest, WrongPasswordFailsAndBlankIdKeepsButtonDisabled) {
    session->AddPatient(2, "p1", "pw1234", "山田", "花子", "ヤマダ");
    session->Start();
    session->ClickButton(QStringLiteral("LabelButtonManual"));
    auto* id = session->Find<QLineEdit>(QStringLiteral("EditUserID"));
    auto* login = session->Find<TLabelButton>(QStringLiteral("LabelButtonLogin"));
    EXPECT_TRUE(solvane::test::Type(id, QStringLiteral("   ")));
    EXPECT_FALSE(login->isEnabled());
    // Whatever the blanks left, selected and typed over.
    EXPECT_TRUE(solvane::test::Key(id, Qt::Key_A, Qt::ControlModifier));
    EXPECT_TRUE(solvane::test::TypeKeys(id, QStringLiteral("p1")));
    // The password field is still empty at this point, so a usable ID alone enables the button;
    // the password is judged only when login is pressed.
    EXPECT_TRUE(login->isEnabled());
    EXPECT_TRUE(solvane::test::Type(session->Find<QLineEdit>(QStringLiteral("EditPassword")),
                                    QStringLiteral("wrong")));
    session->ClickButton(QStringLiteral("LabelButtonLogin"));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, QStringLiteral("ログインに失敗しました。"));
    EXPECT_EQ(boxes.Last().caption, QStringLiteral("エラー"));
    // After a failure the ID has to be entered again. No patient is set, and the status row
    // created with the patient keeps its 0.
    EXPECT_TRUE(id->text().isEmpty());
    EXPECT_FALSE(client::CDBMain::Instance()->IsPatientSet());
    EXPECT_EQ(session->Scalar("SELECT Logined FROM mst_UserStatus WHERE UserID = 2"), "0");
}

TEST_P(RoadTest, RecommendedMenuRunsItemByItemAndSkipsWhatCannotRun) {
    session->AddPatient(2, "p1", "pw1234", "山田", "花子", "ヤマダ");
    // Seven groups, 10 to 16, are more than the five buttons checked below. SortNo equals the ID,
    // so ordering by either gives the same menu.
    for (int g = 10; g < 17; ++g)
        ASSERT_TRUE(session->Exec(
            "INSERT INTO mst_TrainingGroup (TrainingGroupID, SortNo, Name, Name2, Note, "
            "TrainingAttribute, Used, Deleted) VALUES (" +
            std::to_string(g) + ", " + std::to_string(g) + ", 'おすすめ" + std::to_string(g) +
            "', '', 'メモ', 1, true, false)"));
    // Two Click 1-2-3 items, one training this client has no screen for, one unknown training.
    const char* items[] = {
        "(10, 1, 1, 0, 0, 1, 0, 0, 0, 1, 0, 0)", "(10, 2, 1, 0, 0, 2, 0, 0, 0, 1, 0, 0)",
        "(10, 3, 2, 0, 0, 1, 1, 10, 0, 1, 0, 0)", "(10, 4, 99, 0, 0, 1, 0, 0, 0, 1, 0, 0)"};
    // The values follow the column list of this INSERT: the third is TrainingID and the sixth is
    // Level. The rows are thus training 1 at level 1, training 1 at level 2, training 2, and
    // training 99.
    for (const char* v : items)
        ASSERT_TRUE(session->Exec(
            std::string("INSERT INTO mst_TrainingGroupDetail (TrainingGroupID, DetailNo, "
                        "TrainingID, Kind1, Kind2, Level, Speed, Count, LoopCondition, Loop, "
                        "LevelupLevel, LevelupSpeed) VALUES ") +
            v));
    platform::ScopedFakeClock clock(100);
    session->Start();
    LoginByPassword(QStringLiteral("p1"), QStringLiteral("pw1234"));
    session->ClickButton(QStringLiteral("LabelButtonMenuRecommend"));
    auto* menu = session->Find<client::TFormMenuRecommend>(QStringLiteral("FormMenuRecommend"));
    ASSERT_NE(menu, nullptr);
    // Button 0 must show group 10 and button 4 group 14, which checks both the order and that the
    // page starts at the first group.
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(menu->MenuButtons[i]->isVisible());
        EXPECT_EQ(menu->MenuButtons[i]->Caption(), QStringLiteral("おすすめ%1").arg(10 + i));
    }
    // This opens group 10, the only group that was given items.
    session->ClickButton(QStringLiteral("LabelButtonMenu1"));
    auto* run = session->Find<client::TFormGroupPlay>(QStringLiteral("FormGroupPlay"));
    ASSERT_NE(run, nullptr);
    // All four items are listed before the start, including the two that cannot run; they are
    // passed over only during the run.
    EXPECT_EQ(run->ListView1->topLevelItemCount(), 4);
    session->ClickButton(QStringLiteral("LabelButtonNext"));

    // Two rounds are enough for four items: the group form passes over items 3 and 4 by itself,
    // with no click from the user.
    for (int item = 0; item < 2; ++item) {
        // The form is looked up again in each round, so the test does not assume that both items
        // are played on the same object.
        client::TFormPlayClick123* play = session->Click123();
        ASSERT_NE(play, nullptr) << item;
        // In a group run the form opens on the explanation and then the level page, with a start
        // button of its own. Free training opens on PAGE_INPUT instead.
        EXPECT_EQ(play->Page, client::PAGE_EXPLAIN);
        session->ClickButton(QStringLiteral("LabelButtonExplainNext"));
        EXPECT_EQ(play->Page, client::PAGE_LEVEL);
        session->ClickButton(QStringLiteral("LabelButtonPlayStart2"));
        // Item 0 has level 1 and 5 circles, item 1 has level 2 and 10. Both rows store 0 in Count,
        // so the number comes from the level.
        EXPECT_EQ(play->Game().Count(), 5 * (item + 1));
        session->PlayClick123(clock, 7000 + 1000 * item);
        ASSERT_EQ(play->Page, client::PAGE_OUTPUT);
        // Inside a group run the patient may not choose another training or leave by the function
        // button.
        EXPECT_FALSE(play->LabelButtonNextActionSelect->isVisible());
        EXPECT_FALSE(session->Main()->LabelButtonFunc->isVisible());
        // Leaving the result page hands control back to the group form, which opens the next item
        // that can run. After the second round none is left and it shows its result list.
        session->ClickButton(QStringLiteral("LabelButtonNextActionExit"));
    }
    ASSERT_TRUE(run->PanelPageOutput->isVisible());
    ASSERT_EQ(run->ListViewOutput->topLevelItemCount(), 4);
    // The marks in this column differ on purpose of the check: --- stands in the row of a played
    // item, and the full-width － in that of a skipped one. The times 7000 and 8000 ms appear as
    // 7.0 and 8.0.
    EXPECT_EQ(run->ListViewOutput->topLevelItem(0)->text(2), QStringLiteral("---"));
    EXPECT_EQ(run->ListViewOutput->topLevelItem(0)->text(3), QStringLiteral("7.0"));
    EXPECT_EQ(run->ListViewOutput->topLevelItem(1)->text(3), QStringLiteral("8.0"));
    // Skipped, and saying so.
    EXPECT_EQ(run->ListViewOutput->topLevelItem(2)->text(2), QStringLiteral("－"));
    EXPECT_EQ(run->ListViewOutput->topLevelItem(3)->text(1),
              QStringLiteral("（不明なトレーニング）\n（とばしました）"));
    EXPECT_EQ(run->ListViewOutput->topLevelItem(3)->text(3), QStringLiteral("－"));
    // Only the two played items leave a history row; a skipped item stores nothing.
    EXPECT_EQ(session->Count("tbl_TrainingHistory", "UserID = 2"), 2);
    session->ClickButton(QStringLiteral("LabelButtonExit"));
    // Leaving the list returns to the recommended menu the run was started from, not to the
    // patient menu.
    EXPECT_NE(session->Find(QStringLiteral("FormMenuRecommend")), nullptr);
    EXPECT_TRUE(session->Find(QStringLiteral("FormMenuRecommend"))->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Modes, RoadTest, ::testing::Values(Mode::Server, Mode::Tablet),
                         [](const ::testing::TestParamInfo<Mode>& i) {
                             // The name becomes the last part of the test name, as in
                             // Modes/RoadTest.GuestTrainsClick123WithoutHistory/Server. Any mode
                             // but Server is called Tablet, so a further mode needs its own name
                             // here: googletest requires them to be unique.
                             return i.param == Mode::Server ? std::string("Server")
                                                            : std::string("Tablet");
                         });

// A run the tablet could not store: the box says so and offers to save it
// again; after いいえ the result page says why the run is not in the ranking;
// the next stored run is ranked again.
TEST(RoadTablet, ResultPageSaysWhyARunThatWasNotStoredIsNotRanked) {
    ClientSession session(Mode::Tablet);
    session.AddPatient(2, "p1", "pw1234", "山田", "花子", "ヤマダ");
    platform::ScopedMessageBoxRecorder boxes;
    platform::ScopedFakeClock clock(1000);
    client::LastMenuPage = 0;
    session.Start();
    session.LogInManually(QStringLiteral("p1"), QStringLiteral("pw1234"));
    session.ClickButton(QStringLiteral("LabelButtonMenuFree"));
    session.ClickButton(QStringLiteral("LabelButtonMenu1"));
    session.ClickButton(QStringLiteral("LabelButtonPlayStart"));
    session.PlayClick123(clock, 11000);
    client::TFormPlayClick123* play = session.Click123();
    ASSERT_NE(play, nullptr);
    ASSERT_EQ(play->Page, client::PAGE_OUTPUT);
    // This first run is stored normally, so the ranking has a row to show when the next save
    // fails.
    ASSERT_EQ(session.Count("tbl_TrainingHistory"), 1);
    EXPECT_EQ(PanelText(play->FrameRanking->PanelRankTitle), QStringLiteral("過去ランキング"));

    // In SQLite, RAISE(ABORT) makes each insert into this table fail while reads still work. The
    // ranking can therefore be loaded after the failed save, unlike in the server test below.
    ASSERT_TRUE(
        session.Exec("CREATE TRIGGER refuse BEFORE INSERT ON tbl_TrainingHistory BEGIN "
                     "SELECT RAISE(ABORT, 'disk full'); END"));
    session.ClickButton(QStringLiteral("LabelButtonNextActionRetry"));
    // The answer must be queued before the run, because the box opens while PlayClick123 finishes
    // the game. Answering No gives the run up, so one box is expected; saving again would only
    // meet the trigger once more.
    boxes.QueueAnswer(platform::MsgResult::No);  // not saved again
    session.PlayClick123(clock, 9000);
    ASSERT_EQ(play->Page, client::PAGE_OUTPUT);
    EXPECT_EQ(session.Count("tbl_TrainingHistory"), 1);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text,
              QStringLiteral("トレーニングの結果を保存できませんでした。\nもう一度保存しますか？\n"
                             "（「いいえ」を選ぶと、今回の成績は残りません。）"));
    EXPECT_EQ(PanelText(play->FrameRanking->PanelRankTitle),
              QStringLiteral("今回の結果は保存できず、ランキングにありません"));
    // The earlier run still shows, and none of the rows is marked as this run.
    EXPECT_EQ(PanelText(play->FrameRanking->PanelRankTimeMS[0]), QStringLiteral("11.0 秒"));
    // The lost run took 9.0 seconds and would have ranked above 11.0 had it been stored. Row 0 in
    // the ordinary colour shows that the old run is not mistaken for the current one.
    EXPECT_EQ(play->FrameRanking->PanelRankNo[0]->Color(), client::TFrameRanking::OtherRowColor);
    // The picture is optional: without the variable nothing is written, and no expectation depends
    // on it.
    if (const QString dir = qEnvironmentVariable("SOLVANE_GRAB_DIR"); !dir.isEmpty())
        session.Main()->grab().save(dir + "/client-result-not-saved.png");

    // The trigger has to go before the next run ends, or that save would be refused too.
    ASSERT_TRUE(session.Exec("DROP TRIGGER refuse"));
    session.ClickButton(QStringLiteral("LabelButtonNextActionRetry"));
    session.PlayClick123(clock, 8000);
    // The stored runs are 11000 and 8000 ms. The 9000 ms run stays lost and is not added later, so
    // the total is 2, not 3.
    EXPECT_EQ(session.Count("tbl_TrainingHistory"), 2);
    EXPECT_EQ(PanelText(play->FrameRanking->PanelRankTitle), QStringLiteral("過去ランキング"));
    EXPECT_EQ(play->FrameRanking->PanelRankNo[0]->Color(), client::TFrameRanking::CurrentRowColor);
}

// The server gone at the save: the ranking cannot be read either, and the patient's past
// ranking, read when the run began, stays on the screen under the line that this run was not
// stored.
TEST(RoadServer, AFailedSaveKeepsThePastRankingOnTheScreen) {
    SOLVANE_REQUIRE_PG_OR_SKIP();
    ClientSession session(Mode::Server);
    session.AddPatient(2, "p1", "pw1234", "山田", "花子", "ヤマダ");
    platform::ScopedMessageBoxRecorder boxes;
    platform::ScopedFakeClock clock(1000);
    // Declared before the proxy server, so the directory is removed only after the object that was
    // given its path is gone.
    QTemporaryDir passDir;
    solvane::test::ScopedProxyServer server(passDir.path().toStdString());
    server.proxy.Start();  // every connection of the client goes through it
    // A connection opened before the proxy was in place would bypass it and survive Stop().
    // Dropping it makes the client connect anew, this time through the proxy.
    client::DataModuleDB->Database->Disconnect();
    client::LastMenuPage = 0;
    session.Start();
    session.LogInManually(QStringLiteral("p1"), QStringLiteral("pw1234"));
    session.ClickButton(QStringLiteral("LabelButtonMenuFree"));
    session.ClickButton(QStringLiteral("LabelButtonMenu1"));
    session.ClickButton(QStringLiteral("LabelButtonPlayStart"));
    session.PlayClick123(clock, 11000);
    client::TFormPlayClick123* play = session.Click123();
    ASSERT_NE(play, nullptr);
    ASSERT_EQ(play->Page, client::PAGE_OUTPUT);
    session.ClickButton(QStringLiteral("LabelButtonNextActionRetry"));
    // The moment matters. Stopped before the retry, the past ranking could not be read; stopped
    // after the run, the save would succeed and there would be nothing to test.
    server.proxy.Stop();  // gone while the next run is played
    session.PlayClick123(clock, 9000);
    ASSERT_EQ(play->Page, client::PAGE_OUTPUT);
    // At least one box must tell of the failure; the exact number is left open here, unlike in the
    // tablet test.
    ASSERT_GE(boxes.Count(), 1u);
    // The server gone: the run is kept on the machine until it answers, and the ranking says so.
    EXPECT_EQ(PanelText(play->FrameRanking->PanelRankTitle),
              QStringLiteral("結果は預かり中で、まだランキングにありません"));
    EXPECT_EQ(PanelText(play->FrameRanking->PanelRankTimeMS[0]), QStringLiteral("11.0 秒"));
    EXPECT_EQ(play->FrameRanking->PanelRankNo[0]->Color(), client::TFrameRanking::OtherRowColor);
    if (const QString dir = qEnvironmentVariable("SOLVANE_GRAB_DIR"); !dir.isEmpty())
        session.Main()->grab().save(dir + "/client-result-server-gone.png");
    // The server is reachable again before the locals are destroyed, so the clean-up does not
    // start with the connection cut.
    server.proxy.Start();
}

namespace {

// The visible buttons of the window that are not wholly inside it: cut off by the window or by
// a panel or screen that holds them, so a finger cannot reach all of them (a pixel of the
// scaling's rounding aside).
QStringList ButtonsCutOff(QWidget* main) {
    QStringList cut;
    // Rectangles are brought into the coordinates of main so that a button and any of its holders
    // can be compared. mapTo needs main to be an ancestor of the widget, which holds for
    // everything findChildren returns.
    auto inMain = [main](QWidget* w) { return QRect(w->mapTo(main, QPoint(0, 0)), w->size()); };
    for (QWidget* w : main->findChildren<QWidget*>()) {
        // The search also finds the screens that are hidden at the moment. A widget inside a
        // hidden parent counts as not visible, so only the screen in front is checked.
        if (!w->isVisible() || w->size().isEmpty()) continue;
        // TLabelButton is asked for by its own type next to Qt's buttons. A clickable widget of
        // neither type would go unnoticed.
        if (!qobject_cast<TLabelButton*>(w) && !qobject_cast<QAbstractButton*>(w)) continue;
        const QRect r = inMain(w);
        // Climbs from the direct parent up to main and stops after it. Each holder is widened by
        // one pixel on every side: in a holder 100 wide at x 0, a button at x 98 may be 3 wide,
        // reaching pixel 100, but not 4.
        for (QWidget* a = w->parentWidget(); a; a = a == main ? nullptr : a->parentWidget())
            if (const QRect holder = a == main ? main->rect() : inMain(a);
                !holder.adjusted(-1, -1, 1, 1).contains(r)) {
                // The entry names the button and the holder with both rectangles, in the form
                // "button (98,10 4x20) in panel (0,0 100x50)", so a failure can be understood
                // without a picture.
                cut << QStringLiteral("%1 (%2,%3 %4x%5) in %6 (%7,%8 %9x%10)")
                           .arg(w->objectName())
                           .arg(r.x())
                           .arg(r.y())
                           .arg(r.width())
                           .arg(r.height())
                           .arg(a->objectName())
                           .arg(holder.x())
                           .arg(holder.y())
                           .arg(holder.width())
                           .arg(holder.height());
                // The innermost holder that cuts the button is enough; each button is listed once
                // at most.
                break;
            }
    }
    return cut;
}

}  // namespace

// A tablet held upright (768 x 1024): every screen is whole, its buttons inside the window, the
// frame round the whole window and the landscape design fitted into it.
TEST(RoadPortrait, EveryButtonOfTheScreensIsInsideTheWindow) {
    ClientSession session(Mode::Tablet);
    session.AddPatient(2, "p1", "pw1234", "山田", "花子", "ヤマダ");
    platform::ScopedMessageBoxRecorder boxes;
    client::LastMenuPage = 0;
    client::TFormMain* main = session.Start();
    main->resize(768, 1024);
    // Positions are read only after Settle(), so that the layout has followed the new window size.
    Settle();
    const QString dir = qEnvironmentVariable("SOLVANE_GRAB_DIR");
    auto check = [&](const char* what) {
        SCOPED_TRACE(what);
        // The joined list is compared with an empty text, so the failure message itself lists
        // every button cut off. The expectation is not fatal, and the remaining screens are still
        // checked.
        EXPECT_EQ(ButtonsCutOff(main).join(QStringLiteral("; ")).toStdString(), "");
        // The frame is the whole window; the screens in it keep the design's shape.
        EXPECT_EQ(main->Stage(), QRect(0, 0, 768, 1024));
        if (!dir.isEmpty()) main->grab().save(dir + "/client-portrait-" + what + ".png");
    };
    check("login");
    session.ClickButton(QStringLiteral("LabelButtonManual"));
    check("manual");
    session.ClickButton(QStringLiteral("SpeedButtonUserID"));
    ASSERT_TRUE(session.Find(QStringLiteral("PanelKeyboard"))->isVisible());
    check("keyboard");
    auto* login = session.Find<client::TFormLogin>(QStringLiteral("FormLogin"));
    // The on-screen keyboard is cancelled first, because the ID and password are typed directly
    // into the fields.
    Click(login->FrameInputAlpha1->LabelButton1);  // ｷｬﾝｾﾙ
    Settle();
    EXPECT_TRUE(solvane::test::Type(session.Find<QLineEdit>(QStringLiteral("EditUserID")),
                                    QStringLiteral("p1")));
    EXPECT_TRUE(solvane::test::Type(session.Find<QLineEdit>(QStringLiteral("EditPassword")),
                                    QStringLiteral("pw1234")));
    session.ClickButton(QStringLiteral("LabelButtonLogin"));
    ASSERT_NE(session.Find(QStringLiteral("FormMenuUser")), nullptr);
    check("patient-menu");
    session.ClickButton(QStringLiteral("LabelButtonMenuFree"));
    const char* pages[] = {"free-1", "free-2", "free-3", "free-4"};
    // Pages count from 1 and the array from 0, so page 1 is saved and reported as free-1.
    for (int page = 1; page <= 4; ++page) {
        session.ClickButton(QStringLiteral("LabelButtonPage%1").arg(page));
        check(pages[page - 1]);
    }
    // The loop ends on page 4, where the first button stands for something else; Click 1-2-3 is
    // opened from page 1.
    session.ClickButton(QStringLiteral("LabelButtonPage1"));
    session.ClickButton(QStringLiteral("LabelButtonMenu1"));  // クリック１２３: its ten levels
    ASSERT_NE(session.Click123(), nullptr);
    check("click123-conditions");
    // Turned back to landscape, the frame fills the window again.
    main->resize(1024, 768);
    Settle();
    EXPECT_EQ(main->Stage(), QRect(0, 0, 1024, 768));
    EXPECT_EQ(ButtonsCutOff(main).join(QStringLiteral("; ")).toStdString(), "");
}

// The menus stand as the training pages do: the design's proportions, centred in the panel, at
// every screen size (filling it, a menu's buttons stood at its left with the right empty).
TEST(RoadMenus, StandCentredAtEverySize) {
    // Two sizes and two kinds of user make four rounds, each with a new session that starts at the
    // login screen.
    for (const QSize size : {QSize(1024, 768), QSize(1280, 800)}) {
        for (const bool guest : {true, false}) {
            SCOPED_TRACE(testing::Message() << size.width() << (guest ? " guest" : " patient"));
            ClientSession session(Mode::Tablet);
            session.AddPatient(2, "p1", "pw1234", "山田", "花子", "ヤマダ");
            platform::ScopedMessageBoxRecorder boxes;
            client::LastMenuPage = 0;
            client::TFormMain* main = session.Start();
            main->resize(size);
            Settle();
            // An ASSERT inside this lambda leaves only the lambda. The test goes on, so a missing
            // menu is reported while later screens are still tried.
            auto centred = [&](const char* name) {
                SCOPED_TRACE(name);
                auto* menu = session.Find<client::TFormBase>(QString::fromLatin1(name));
                ASSERT_NE(menu, nullptr);
                ASSERT_TRUE(menu->isVisible());
                const QSize panel = main->PanelMainClient->size();
                const QRect g = menu->geometry();
                // Fitting the design into the panel must use up at least one dimension; a menu
                // that is centred but too small fails here.
                EXPECT_TRUE(g.width() == panel.width() || g.height() == panel.height());
                // The design is 924 by 628, a ratio of about 1.471. The tolerance absorbs the
                // rounding to whole pixels, and the cast to double prevents an integer division.
                EXPECT_NEAR(double(g.width()) / g.height(), 924.0 / 628.0, 0.01) << g.width();
                // The halves are whole numbers: a panel 1001 wide with a menu 900 wide leaves 101,
                // so the menu must stand at 50 with 51 on the right.
                EXPECT_EQ(g.x(), (panel.width() - g.width()) / 2);
                EXPECT_EQ(g.y(), (panel.height() - g.height()) / 2);
            };
            auto press = [&](const char* name) {
                EXPECT_TRUE(solvane::test::Press(session.Find(QString::fromLatin1(name))));
                Settle();
            };
            // The two roads use different first menus and buttons but meet on FormMenuPlay.
            if (guest) {
                press("LabelButtonGuest");
                centred("FormMenuGuest");
                press("LabelButtonMenu1");  // 自由トレーニング
            } else {
                session.LogInManually(QStringLiteral("p1"), QStringLiteral("pw1234"));
                centred("FormMenuUser");
                press("LabelButtonMenuFree");
            }
            centred("FormMenuPlay");
            // A menu already up stays centred when the window changes size.
            main->resize(size == QSize(1024, 768) ? QSize(1280, 800) : QSize(1024, 768));
            Settle();
            centred("FormMenuPlay");
        }
    }
}

// Every field of the login screen that holds a user ID or a password (a hidden echo, or named
// for the ID) keeps only what the screen's own keyboard types, however text arrives.
TEST(RoadLogin, TheIdAndPasswordFieldsHoldOnlyLettersAndDigits) {
    ClientSession session(Mode::Tablet);
    platform::ScopedMessageBoxRecorder boxes;
    session.Start();
    Settle();
    session.ClickButton(QStringLiteral("LabelButtonManual"));
    auto* login = session.Find<client::TFormLogin>(QStringLiteral("FormLogin"));
    ASSERT_NE(login, nullptr);
    int found = 0;
    // The fields are searched for and not named, so a password field added to this form later is
    // covered too.
    for (QLineEdit* e : login->findChildren<QLineEdit*>()) {
        // A field is passed over only if its text is readable and its name does not end in ID.
        // EditUserID therefore stays in by its name even with normal echo, and the comparison is
        // case-sensitive.
        if (e->echoMode() == QLineEdit::Normal && !e->objectName().endsWith(QLatin1String("ID")))
            continue;
        SCOPED_TRACE(e->objectName().toStdString());
        ++found;
        ltest::ExpectHoldsOnlyLoginCharacters(e);
    }
    // Without this count the loop would pass if it found no field at all. Adding or removing such
    // a field means changing the number.
    EXPECT_EQ(found, 2);
}

// Run on demand (--gtest_also_run_disabled_tests): pictures of the road for looking at.
TEST(RoadPictures, DISABLED_SaveScreens) {
    SOLVANE_REQUIRE_PG_OR_SKIP();
    ClientSession session(Mode::Server);
    session.AddPatient(2, "p1", "pw1234", "山田", "花子", "ヤマダ");
    platform::ScopedMessageBoxRecorder boxes;
    platform::ScopedFakeClock clock(1000);
    client::LastMenuPage = 0;
    const QString dir = qEnvironmentVariable("SOLVANE_PNG_DIR", QStringLiteral("/tmp"));
    client::TFormMain* main = session.Start();
    main->grab().save(dir + "/client-login.png");
    session.ClickButton(QStringLiteral("LabelButtonManual"));
    main->grab().save(dir + "/client-login-manual.png");
    EXPECT_TRUE(solvane::test::Type(session.Find<QLineEdit>(QStringLiteral("EditUserID")),
                                    QStringLiteral("p1")));
    EXPECT_TRUE(solvane::test::Type(session.Find<QLineEdit>(QStringLiteral("EditPassword")),
                                    QStringLiteral("pw1234")));
    session.ClickButton(QStringLiteral("LabelButtonLogin"));
    main->grab().save(dir + "/client-patient-menu.png");
    session.ClickButton(QStringLiteral("LabelButtonMenuFree"));
    main->grab().save(dir + "/client-free-menu.png");
    session.ClickButton(QStringLiteral("LabelButtonMenu1"));
    main->grab().save(dir + "/client-click123-conditions.png");
    session.ClickButton(QStringLiteral("LabelButtonPlayStart"));
    client::TFormPlayClick123* play = session.Click123();
    const auto& c = play->Game().Circles;
    // A circle is stored by its left and top edges, so the radius is added to hit the centre: left
    // 100 and radius 30 give x 130. Only three circles are clicked, so the picture shows a game
    // half played.
    for (int i = 0; i < 3; ++i)
        Click(play->ImagePlay, QPoint(c[i].Left + c[i].Radius, c[i].Top + c[i].Radius));
    main->grab().save(dir + "/client-click123-play.png");
    // This run of length 0 only finishes the game begun above and reaches the page with the retry
    // button. The result in the picture is that of the next run, 14.2 seconds.
    session.PlayClick123(clock, 0);
    session.ClickButton(QStringLiteral("LabelButtonNextActionRetry"));
    session.PlayClick123(clock, 14200);
    main->grab().save(dir + "/client-click123-result.png");
    // The same result page is taken again in a larger window, after the layout has settled, so the
    // two pictures can be compared.
    main->resize(1280, 800);
    Settle();
    main->grab().save(dir + "/client-click123-result-1280.png");
}
