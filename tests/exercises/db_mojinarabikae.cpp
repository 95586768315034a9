// Word from letters from the client's menus on the real database: the free
// menu's beginner run and a training-menu item of the advanced form, each
// saving its history row with the right score.
#include <QLineEdit>
#include <QTreeWidget>

#include "../client/screens_fixture.h"
#include "MojiNarabikaeDriver.h"
#include "client/_formmenuplay.h"
#include "client/components/Panel.h"
#include "client/components/_frameinputaiueo.h"
#include "client/components/_frameranking.h"
#include "exercises/_formgroupplay.h"
#include "exercises/_formplaymojinarabikaehigh.h"
#include "exercises/_formplaymojinarabikaelow.h"
#include "tests/exercises/PersonPress.h"

using namespace screenstest;
using namespace mojitest;

namespace {

class MojiNarabikaeDb : public ::testing::Test {
protected:
    void SetUp() override {
        if (!solvane::test::PgConfigured()) {
            solvane::test::SkipOrFailWithoutPg();
            return;
        }
        session = std::make_unique<ClientSession>(Mode::Server);
        client::LastMenuPage = 0;
        ASSERT_EQ(client::CDBMain::Instance()->MojiNarabikae.Load(), 0);
        session->AddPatient(2, "p1", "pw1234", "山田", "花子", "ヤマダ");
    }
    void TearDown() override { session.reset(); }

    void LogIn() {
        session->Start();
        session->LogInManually(QStringLiteral("p1"), QStringLiteral("pw1234"));
    }

    template <class T>
    T* Visible() const {
        for (T* f : session->Main()->findChildren<T*>())
            if (f->isVisible()) return f;
        return nullptr;
    }
    std::string Row() {
        return session->Scalar(
            "SELECT TrainingID || ',' || Level || ',' || Speed || ',' || Count || ',' || "
            "ResultMark || ',' || ResultAnswer || ',' || ResultNotAnswer FROM tbl_TrainingHistory "
            "WHERE UserID = 2 ORDER BY HistoryNo DESC LIMIT 1");
    }

    std::unique_ptr<ClientSession> session;
    platform::ScopedMessageBoxRecorder boxes;
    platform::ScopedFakeClock clock{1000};
};

}  // namespace

TEST_F(MojiNarabikaeDb, FreeMenuBeginnerRunSavesItsRow) {
    if (!session) return;
    LogIn();
    session->ClickButton(QStringLiteral("LabelButtonMenuFree"));
    session->ClickButton(QStringLiteral("LabelButtonPage4"));
    session->ClickButton(QStringLiteral("LabelButtonMenu1"));  // 文字並び替え（初級）
    auto* p = Visible<client::TFormPlayMojiNarabikaeLow>();
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->Page, client::PAGE_INPUT);
    exercisetest::Click(p->LabelButtonLevel[1], QPoint(5, 5));
    session->ClickButton(QStringLiteral("LabelButtonPlayStart"));
    for (int q = 0; q < 10; ++q) {
        if (q < 7)
            ClickWord(p, p->Run);
        else
            exercisetest::Click(p->LabelButtonPass);
        NextQuestion(p, p->Run);
    }
    ASSERT_EQ(p->Page, client::PAGE_OUTPUT);
    EXPECT_EQ(Row(), "17,2,0,10,70,7,3");
    EXPECT_TRUE(p->FrameRanking->isVisible());
}

TEST_F(MojiNarabikaeDb, TrainingMenuItemOfTheAdvancedFormSavesItsRow) {
    if (!session) return;
    ASSERT_TRUE(session->Exec(
        "INSERT INTO mst_TrainingGroup (TrainingGroupID, SortNo, Name, Name2, Note, "
        "TrainingAttribute, Used, Deleted) VALUES (10, 10, 'もじ', '', '', 1, true, false); "
        "INSERT INTO mst_TrainingGroupDetail (TrainingGroupID, DetailNo, TrainingID, Kind1, "
        "Kind2, Level, Speed, Count, LoopCondition, Loop, LevelupLevel, LevelupSpeed) VALUES "
        "(10, 1, 18, 0, 0, 2, 10, 5, 0, 1, 0, 0)"));
    LogIn();
    session->ClickButton(QStringLiteral("LabelButtonMenuRecommend"));
    session->ClickButton(QStringLiteral("LabelButtonMenu1"));
    session->ClickButton(QStringLiteral("LabelButtonNext"));
    auto* p = Visible<client::TFormPlayMojiNarabikaeHigh>();
    ASSERT_NE(p, nullptr);
    session->ClickButton(QStringLiteral("LabelButtonExplainNext"));
    session->ClickButton(QStringLiteral("LabelButtonPlayStart2"));
    for (int q = 0; q < 5; ++q) {
        UntilAnswer(p, p->Run);
        TypeKana(p->FrameInputAiueo1,
                 q < 3 ? p->Run.Game().Word.join(QString()) : QStringLiteral("あ"));
        exercisetest::Click(p->FrameInputAiueo1->BtnEnter);
        NextQuestion(p, p->Run);
    }
    ASSERT_EQ(p->Page, client::PAGE_OUTPUT);
    EXPECT_EQ(p->PanelOutTensuu->Caption(), QStringLiteral("60点"));
    EXPECT_EQ(session->Scalar("SELECT TrainingID || ',' || Level || ',' || Speed || ',' || Count "
                              "|| ',' || FLOOR(ResultMark) || ',' || ResultAnswer FROM "
                              "tbl_TrainingHistory WHERE UserID = 2"),
              "18,2,10,5,60,3");
    session->ClickButton(QStringLiteral("LabelButtonNextActionExit"));
    auto* run = session->Find<client::TFormGroupPlay>(QStringLiteral("FormGroupPlay"));
    ASSERT_NE(run, nullptr);
    ASSERT_EQ(run->ListViewOutput->topLevelItemCount(), 1);
    EXPECT_EQ(run->ListViewOutput->topLevelItem(0)->text(2), QStringLiteral("60"));
}
