// The same-figure exercise on the client, driven through its widgets; and
// from the free-training menu on the real database.
#include <QLabel>
#include <QLineEdit>

#include "ExerciseFixture.h"
#include "client/_formmenuplay.h"
#include "client/components/Image.h"
#include "client/components/Labelbutton.h"
#include "client/components/Panel.h"
#include "client/components/_frame20select.h"
#include "exercises/_formplayonajizukei.h"
#include "tests/client/screens_fixture.h"

using namespace exercisetest;
using exercises::COnajiZukeiGame;

namespace {

using OnajiZukei = ExerciseTest;

// Answers the open question (right, or the first wrong slot by its key) and
// runs the sweep to the verdict.
void Answer(TFormPlayOnajiZukei* p, bool right) {
    const COnajiZukeiGame& g = p->Run.Game();
    ASSERT_TRUE(p->Run.Accepting());
    if (right) {
        Click(p->ImageAns[static_cast<size_t>(g.RightSlot)]);
    } else {
        const int wrong = g.RightSlot == g.FirstSlot ? g.FirstSlot + 1 : g.FirstSlot;
        Key(p, static_cast<Qt::Key>(Qt::Key_1 + wrong - g.FirstSlot));
    }
    ASSERT_FALSE(p->Run.Accepting());
    const int sweeps = (g.EndSlot - g.FirstSlot) * COnajiZukeiGame::SweepFrames;
    for (int i = 0; i < sweeps; ++i) {
        ASSERT_TRUE(p->TimerWait->isActive()) << i;
        EXPECT_EQ(p->TimerWait->interval(), 30);
        p->TimerWaitTimer();
    }
    EXPECT_FALSE(p->TimerWait->isActive());
}

}  // namespace

TEST_F(OnajiZukei, TenQuestionsSevenRightScoreSeventyAndTheWaitsAfterEachAnswer) {
    auto* p = Open<TFormPlayOnajiZukei>();
    p->StartTraining(nullptr, false);
    Grab(p, QStringLiteral("onajizukei-input"));
    Click(p->LabelButtonPlayStart);
    ASSERT_EQ(p->Page, PAGE_PLAY);
    COnajiZukeiGame::Figure previous{};
    for (int q = 0; q < 10; ++q) {
        const COnajiZukeiGame& g = p->Run.Game();
        EXPECT_EQ(p->PanelMondaiNo->Caption(), QStringLiteral("第%1問").arg(q + 1));
        EXPECT_NE(g.Model, previous) << "two consecutive models differ";
        previous = g.Model;
        if (q == 0) {
            // Three candidates in the middle places; "4" and "5" mean nothing.
            EXPECT_FALSE(p->ImageAns[0]->isVisible());
            EXPECT_FALSE(p->ImageAns[4]->isVisible());
            EXPECT_EQ(p->LabelSel[1]->text(), QStringLiteral("１"));
            Key(p, Qt::Key_4);
            Key(p, Qt::Key_5);
            EXPECT_TRUE(p->Run.Accepting());
            Grab(p, QStringLiteral("onajizukei-play"));
        }
        clock.advance(1000);
        Answer(p, q < 7);
        EXPECT_EQ(p->LabelHantei->text(), q < 7 ? QStringLiteral("○") : QStringLiteral("×"));
        ASSERT_TRUE(p->TimerWait2->isActive());
        EXPECT_EQ(p->TimerWait2->interval(), q < 7 ? 2000 : 10000);
        if (q >= 7) {
            EXPECT_EQ(p->LabelNGComment->text(),
                      QStringLiteral("正解は %1 でした。").arg(g.SlotLabel(g.RightSlot)));
            EXPECT_TRUE(p->LabelNGComment->isVisible());
        }
        if (q == 7) Grab(p, QStringLiteral("onajizukei-verdict"));
        if (q < 9) {
            EXPECT_TRUE(p->LabelButtonNext->isVisible());
            if (q % 2 == 0)
                p->TimerWait2Timer();
            else
                Key(p, Qt::Key_Space);
            ASSERT_TRUE(p->TimerMondaiWait->isActive());
            p->TimerMondaiWaitTimer();
        }
    }
    // The last question waits for "結果を見る".
    EXPECT_TRUE(p->LabelButtonKekka->isVisible());
    p->TimerWait2Timer();
    EXPECT_EQ(p->Page, PAGE_PLAY);
    Click(p->LabelButtonKekka);
    ASSERT_EQ(p->Page, PAGE_OUTPUT);
    EXPECT_EQ(p->GetResult().ResultAnswer, 7);
    EXPECT_EQ(p->PanelOutTensuu->Caption(), QStringLiteral("70点"));
    EXPECT_EQ(p->GetResult().ResultTime, 10000);
    Grab(p, QStringLiteral("onajizukei-result"));
}

TEST_F(OnajiZukei, MenuItemPlaysNoLoopsAndALevelAboveTwentyPlaysTwenty) {
    auto* p = Open<TFormPlayOnajiZukei>();
    PlayConditions c = Conditions(10, 0, 25, 0, 2);
    c.Loop = 2;
    p->StartTraining(&c, true);
    Click(p->LabelButtonExplainNext);
    Click(p->LabelButtonPlayStart2);
    EXPECT_EQ(p->Run.Level(), 20);
    EXPECT_TRUE(p->ImageAns[0]->isVisible());  // five candidates
    for (int q = 0; q < 2; ++q) {
        Answer(p, true);
        Key(p, Qt::Key_Space);
        if (p->TimerMondaiWait->isActive()) p->TimerMondaiWaitTimer();
    }
    ASSERT_EQ(p->Page, PAGE_OUTPUT);
    EXPECT_EQ(p->GetResult().Conditions.Count, 2);
    EXPECT_EQ(p->PanelOutTensuu->Caption(), QStringLiteral("100点"));
}

TEST(OnajiZukeiMenus, FreeTrainingSavesItsHistoryRow) {
    SOLVANE_REQUIRE_PG_OR_SKIP();
    platform::ScopedFakeClock clock(1000);
    platform::ScopedMessageBoxRecorder boxes;
    screenstest::ClientSession session(screenstest::Mode::Server);
    client::LastMenuPage = 0;
    session.AddPatient(2, "p1", "pw1234", "山田", "花子", "ヤマダ");
    session.Start();
    session.LogInManually(QStringLiteral("p1"), QStringLiteral("pw1234"));
    session.ClickButton(QStringLiteral("LabelButtonMenuFree"));
    session.ClickButton(QStringLiteral("LabelButtonPage2"));
    session.ClickButton(QStringLiteral("LabelButtonMenu5"));  // 同じ図形はどれ
    TFormPlayOnajiZukei* p = nullptr;
    for (auto* f : session.Main()->findChildren<TFormPlayOnajiZukei*>())
        if (f->isVisible()) p = f;
    ASSERT_NE(p, nullptr);
    session.ClickButton(QStringLiteral("LabelButtonPlayStart"));
    for (int q = 0; q < 10; ++q) {
        Answer(p, q < 7);
        Key(p, Qt::Key_Space);
        if (p->TimerMondaiWait->isActive()) p->TimerMondaiWaitTimer();
    }
    ASSERT_EQ(p->Page, PAGE_OUTPUT);
    EXPECT_EQ(session.Scalar("SELECT TrainingID || ',' || Level || ',' || Count || ',' || "
                             "ResultMark || ',' || ResultAnswer FROM tbl_TrainingHistory "
                             "WHERE UserID = 2"),
              "10,1,10,70,7");
}
