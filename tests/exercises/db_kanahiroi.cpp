// Kana picking from the client's menus on the real database: the free menu's
// run and a training-menu item, each saving its history row with the score
// (hits - wrong touches) x 100 / targets and the targets as its Count.
#include <QLineEdit>
#include <QTreeWidget>

#include "../client/screens_fixture.h"
#include "client/_formmenuplay.h"
#include "client/components/Image.h"
#include "client/components/Panel.h"
#include "exercises/_formgroupplay.h"
#include "exercises/_formplaykanahiroi.h"
#include "tests/exercises/PersonPress.h"

using namespace screenstest;
using exercises::CKanaHiroiGame;

namespace {

class KanaHiroiDb : public ::testing::Test {
protected:
    void SetUp() override {
        if (!solvane::test::PgConfigured()) {
            solvane::test::SkipOrFailWithoutPg();
            return;
        }
        session = std::make_unique<ClientSession>(Mode::Server);
        client::LastMenuPage = 0;
        ASSERT_EQ(client::CDBMain::Instance()->Kanahiroi.Load(), 0);
        session->AddPatient(2, "p1", "pw1234", "山田", "花子", "ヤマダ");
    }
    void TearDown() override { session.reset(); }

    void LogIn() {
        session->Start();
        session->LogInManually(QStringLiteral("p1"), QStringLiteral("pw1234"));
    }
    client::TFormPlayKanaHiroi* Visible() const {
        for (auto* f : session->Main()->findChildren<client::TFormPlayKanaHiroi*>())
            if (f->isVisible()) return f;
        return nullptr;
    }
    // A recommended menu of one kana-picking item (Kind1 2, Kind2 2),
    // played from its explanation page; null when the screen did not open.
    client::TFormPlayKanaHiroi* MenuItemToPlay() {
        if (!session->Exec(
                "INSERT INTO mst_TrainingGroup (TrainingGroupID, SortNo, Name, Name2, Note, "
                "TrainingAttribute, Used, Deleted) VALUES (10, 10, 'かな', '', '', 1, true, "
                "false); "
                "INSERT INTO mst_TrainingGroupDetail (TrainingGroupID, DetailNo, TrainingID, "
                "Kind1, "
                "Kind2, Level, Speed, Count, LoopCondition, Loop, LevelupLevel, LevelupSpeed) "
                "VALUES "
                "(10, 1, 19, 2, 2, 0, 10, 0, 0, 1, 0, 0)"))
            return nullptr;
        LogIn();
        session->ClickButton(QStringLiteral("LabelButtonMenuRecommend"));
        session->ClickButton(QStringLiteral("LabelButtonMenu1"));
        session->ClickButton(QStringLiteral("LabelButtonNext"));
        client::TFormPlayKanaHiroi* p = Visible();
        if (!p) return nullptr;
        session->ClickButton(QStringLiteral("LabelButtonExplainNext"));
        session->ClickButton(QStringLiteral("LabelButtonPlayStart2"));
        return p;
    }
    // After the countdown: touches the first `hits` targets and `misses` other
    // characters of each page, ending every page with "次へ".
    static void Play(client::TFormPlayKanaHiroi* p, int hits, int misses) {
        for (int i = 0; i < 5; ++i) p->TimerCntDownTimer();
        const CKanaHiroiGame& g = p->Run.Game();
        while (p->Run.Playing()) {
            int h = hits, m = misses;
            for (int k = 0; k < 56 && g.PageStart + k < g.Length(); ++k) {
                const bool target = g.Mark(g.PageStart + k) & CKanaHiroiGame::Target;
                if (target ? h-- <= 0 : m-- <= 0) continue;
                const int w = p->ImageBun->width(), ht = p->ImageBun->height();
                exercisetest::Click(p->ImageBun, QPoint(w - (k / 7) * (w / 8) - w / 16,
                                                        (k % 7) * (ht / 7) + ht / 14));
            }
            exercisetest::Click(p->LabelButtonNext);
        }
        Settle();
    }
    std::string Row() {
        return session->Scalar(
            "SELECT TrainingID || ',' || Kind1 || ',' || Kind2 || ',' || Speed || ',' || Count || "
            "',' || FLOOR(ResultMark) || ',' || ResultAnswer || ',' || ResultNotAnswer FROM "
            "tbl_TrainingHistory WHERE UserID = 2 ORDER BY HistoryNo DESC LIMIT 1");
    }

    std::unique_ptr<ClientSession> session;
    platform::ScopedMessageBoxRecorder boxes;
    platform::ScopedFakeClock clock{1000};
};

}  // namespace

TEST_F(KanaHiroiDb, FreeMenuRunSavesItsRow) {
    if (!session) return;
    LogIn();
    session->ClickButton(QStringLiteral("LabelButtonMenuFree"));
    session->ClickButton(QStringLiteral("LabelButtonPage4"));
    session->ClickButton(QStringLiteral("LabelButtonMenu3"));  // かなひろい
    auto* p = Visible();
    ASSERT_NE(p, nullptr);
    session->ClickButton(QStringLiteral("LabelButtonPlayStart"));  // 例文1, あ行, レベル1
    Play(p, 99, 1);
    ASSERT_EQ(p->Page, client::PAGE_OUTPUT);
    const CKanaHiroiGame& g = p->Run.Game();
    const int targets = g.Count(), misses = g.Misses();
    ASSERT_GT(targets, 0);
    EXPECT_EQ(g.Hits(), targets);
    const int score = (targets - misses) * 100 / targets;
    EXPECT_EQ(Row(), "19,1,1,1," + std::to_string(targets) + "," + std::to_string(score) + "," +
                         std::to_string(targets) + "," + std::to_string(misses));
    EXPECT_EQ(p->PanelOutTensuu->Caption(), QStringLiteral("%1点").arg(score));
}

TEST_F(KanaHiroiDb, TrainingMenuItemSavesItsRowAndOffersBothButtons) {
    if (!session) return;
    auto* p = MenuItemToPlay();
    ASSERT_NE(p, nullptr);
    Play(p, 1, 3);  // more wrong touches than hits: 0
    ASSERT_EQ(p->Page, client::PAGE_OUTPUT);
    const CKanaHiroiGame& g = p->Run.Game();
    ASSERT_GT(g.Misses(), g.Hits());
    EXPECT_EQ(Row(), "19,2,2,10," + std::to_string(g.Count()) + ",0," + std::to_string(g.Hits()) +
                         "," + std::to_string(g.Misses()));
    EXPECT_TRUE(p->LabelButtonNextActionSelect->isVisible());
    EXPECT_TRUE(p->LabelButtonNextActionExit->isVisible());
    session->ClickButton(QStringLiteral("LabelButtonNextActionExit"));
    auto* run = session->Find<client::TFormGroupPlay>(QStringLiteral("FormGroupPlay"));
    ASSERT_NE(run, nullptr);
    ASSERT_EQ(run->ListViewOutput->topLevelItemCount(), 1);
    EXPECT_EQ(run->ListViewOutput->topLevelItem(0)->text(2), QStringLiteral("0"));
}

// "条件選択" of a menu item's result opens the conditions page, with "中止"
// and "結果へ" as the ways out; a text chosen there plays and is saved, and
// "結果へ" from the conditions page shows the result again.
TEST_F(KanaHiroiDb, TrainingMenuItemConditionsChoiceOpensTheConditions) {
    if (!session) return;
    auto* p = MenuItemToPlay();
    ASSERT_NE(p, nullptr);
    Play(p, 2, 0);
    ASSERT_EQ(p->Page, client::PAGE_OUTPUT);
    const QString first = p->PanelSeikaiSuu->Caption();

    session->ClickButton(QStringLiteral("LabelButtonNextActionSelect"));
    ASSERT_EQ(p->Page, client::PAGE_INPUT);
    EXPECT_TRUE(p->LabelButtonPlayStart->isVisible());
    auto* main = session->Main();
    ASSERT_TRUE(main->LabelButtonFunc->isVisible());
    EXPECT_EQ(main->LabelButtonFunc->Caption(), QStringLiteral("中止"));
    ASSERT_TRUE(main->LabelButtonFuncEx->isVisible());
    EXPECT_EQ(main->LabelButtonFuncEx->Caption(), QStringLiteral("結果へ"));
    session->FunctionButton(true, 1);  // 結果へ
    ASSERT_EQ(p->Page, client::PAGE_OUTPUT);
    EXPECT_EQ(p->PanelSeikaiSuu->Caption(), first);

    session->ClickButton(QStringLiteral("LabelButtonNextActionSelect"));
    ASSERT_EQ(p->Page, client::PAGE_INPUT);
    exercisetest::Click(p->LabelButtonBun[2]);   // 例文3
    exercisetest::Click(p->LabelButtonMoji[0]);  // あ行
    session->ClickButton(QStringLiteral("LabelButtonPlayStart"));
    ASSERT_EQ(p->Page, client::PAGE_PLAY);
    Play(p, 1, 0);
    ASSERT_EQ(p->Page, client::PAGE_OUTPUT);
    EXPECT_EQ(Row().substr(0, 10), "19,3,1,10,");
    EXPECT_EQ(session->Count("tbl_TrainingHistory", "UserID = 2"), 2);
    session->ClickButton(QStringLiteral("LabelButtonNextActionExit"));
    auto* run = session->Find<client::TFormGroupPlay>(QStringLiteral("FormGroupPlay"));
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->ListViewOutput->topLevelItemCount(), 1);
}

// Values read from the database that are not the training's own conditions
// (a count of 2147483647, a speed of -1) start no run: the item is named
// without its count and marked as passed over before the start, left without a
// box when its turn comes, and the menu goes on with the next item.
TEST_F(KanaHiroiDb, AnItemWithValuesOutsideItsTrainingIsLeftAndTheMenuGoesOn) {
    if (!session) return;
    ASSERT_TRUE(session->Exec(
        "INSERT INTO mst_TrainingGroup (TrainingGroupID, SortNo, Name, Name2, Note, "
        "TrainingAttribute, Used, Deleted) VALUES (10, 10, 'かな', '', '', 1, true, false); "
        "INSERT INTO mst_TrainingGroupDetail (TrainingGroupID, DetailNo, TrainingID, Kind1, Kind2, "
        "Level, Speed, Count, LoopCondition, Loop, LevelupLevel, LevelupSpeed) VALUES "
        "(10, 1, 4, 1, 0, 1, 0, 2147483647, 0, 1, 0, 0), "
        "(10, 2, 19, 2, 2, 0, -1, 0, 0, 1, 0, 0), "
        "(10, 3, 19, 2, 7, 0, 10, 0, 0, 1, 0, 0), "
        "(10, 4, 19, 2, 2, 0, 10, 0, 0, 1, 0, 0)"));
    LogIn();
    session->ClickButton(QStringLiteral("LabelButtonMenuRecommend"));
    session->ClickButton(QStringLiteral("LabelButtonMenu1"));
    auto* run = session->Find<client::TFormGroupPlay>(QStringLiteral("FormGroupPlay"));
    ASSERT_NE(run, nullptr);
    ASSERT_EQ(run->ListView1->topLevelItemCount(), 4);
    EXPECT_FALSE(run->ListView1->topLevelItem(0)->text(1).contains(QStringLiteral("2147483647")))
        << run->ListView1->topLevelItem(0)->text(1).toStdString();
    boxes.Clear();
    session->ClickButton(QStringLiteral("LabelButtonNext"));
    // The list before the start said so: no box for each item passed over.
    EXPECT_EQ(boxes.Count(), 0u);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(
            run->ListView1->topLevelItem(i)->text(1).contains(QStringLiteral("\n（とばします：")))
            << run->ListView1->topLevelItem(i)->text(1).toStdString();
    EXPECT_EQ(run->CurrentIndex(), 3);
    client::TFormPlayKanaHiroi* p = Visible();
    ASSERT_NE(p, nullptr) << "the menu goes on with the fourth item";
    EXPECT_EQ(p->Conditions.Speed, 10);
    EXPECT_EQ(session->Scalar("SELECT COUNT(*) FROM tbl_TrainingHistory"), "0");
    ASSERT_EQ(run->ListViewOutput->topLevelItemCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(run->ListViewOutput->topLevelItem(i)->text(2), QStringLiteral("－"));
        EXPECT_TRUE(run->ListViewOutput->topLevelItem(i)->text(1).endsWith(
            QStringLiteral("\n（とばしました）")));
        EXPECT_FALSE(run->ListViewOutput->topLevelItem(i)->text(1).contains(QStringLiteral("問")));
    }
}
