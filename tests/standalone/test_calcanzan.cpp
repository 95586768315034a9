// The arithmetic drills on the stand-alone trainer, one screen in two modes,
// through the host: timed runs with the second pass, saved per training.
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QTreeWidget>

#include "CountingFixture.h"
#include "client/components/Labelbutton.h"
#include "client/components/Panel.h"
#include "client/components/_frame20select.h"
#include "standalone/_framenextlevel.h"
#include "standalone/exercises/_formplaycalcanzan.h"

using namespace holm;

namespace {

// Answers the current three-choice question right or wrong.
void Choose(TFormPlayCalcAnzan* s, bool right) {
    const int answer = s->Run.Current().Answer;
    for (client::TLabelButton* b : s->LabelButtonAns)
        if ((b->Caption().toInt() == answer) == right) {
            Click(b);
            return;
        }
    FAIL() << "no button to choose";
}

}  // namespace

TEST_F(CountingTest, Calc3TakuRunWithSecondPassIsTimedAndSaved) {
    Start();
    auto* s = Open<TFormPlayCalcAnzan>(11);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->ThreeChoice, 1);
    Click(s->LabelButtonKind[5]);  // 混合（＋－×）
    Click(s->FrameLevelSelect->Select.Button(11));
    Click(s->LabelButtonStart);
    EXPECT_EQ(host->PanelMainTitle->Caption(),
              QStringLiteral("【計算（暗算三択）】 トレーニング　　[混合３則, レベル11]"));
    ASSERT_EQ(s->Run.Questions().size(), 10u);
    const int ops[10] = {0, 1, 2, 0, 1, 2, 0, 1, 2, 0};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(s->Run.Questions()[static_cast<size_t>(i)].Operator, ops[i]) << i;
    EXPECT_TRUE(s->Panel3Taku->isVisible());
    EXPECT_FALSE(s->EditKotae->isVisible());

    // Seven right (one by the keyboard), three wrong, 500 ms each.
    for (int q = 0; q < 10; ++q) {
        ASSERT_TRUE(s->Run.Accepting());
        EXPECT_EQ(s->PanelMondaiNo->Caption(), QString::asprintf("第%d問", q + 1));
        clock.advance(500);
        if (q == 0) {
            int key = 0;
            for (int i = 0; i < 3; ++i)
                if (s->LabelButtonAns[i]->Caption().toInt() == s->Run.Current().Answer)
                    key = Qt::Key_1 + i;
            exercisetest::Key(s, static_cast<Qt::Key>(key));
        } else {
            Choose(s, q < 7);
        }
        ASSERT_FALSE(s->Run.Accepting());
        EXPECT_EQ(s->LabelHantei->text(), q < 7 ? QStringLiteral("○") : QStringLiteral("×"));
        if (q >= 7) {
            EXPECT_EQ(s->LabelHanteiA->text(),
                      QString::asprintf("正解は %d", s->Run.Current().Answer));
        }
        AfterAnswer(s);
    }
    ASSERT_TRUE(s->PanelReviseQuery->isVisible());
    EXPECT_EQ(s->LabelReviseCommnet->text(), QStringLiteral("不正解が 3 問ありました。"));

    // The second pass asks the wrong ones again; a wrong answer repeats the question.
    Click(s->LabelButtonNextActionReviseOK);
    ASSERT_TRUE(s->Run.SecondPass());
    EXPECT_EQ(s->Run.Progress(), 7);
    s->TimerWaitTimer();  // the pause before the question
    clock.advance(500);
    Choose(s, false);
    EXPECT_EQ(s->LabelHanteiA->text(), QStringLiteral("不正解です。やり直します。"));
    AfterAnswer(s);
    EXPECT_EQ(s->Run.Progress(), 7);
    for (int q = 7; q < 10; ++q) {
        EXPECT_EQ(s->Run.Progress(), q);
        clock.advance(500);
        Choose(s, true);
        AfterAnswer(s);
    }
    EXPECT_FALSE(s->Playing);
    EXPECT_TRUE(s->PanelOutput->isVisible());
    EXPECT_EQ(s->LastElapsedMs(), 7000u);
    EXPECT_EQ(s->LabelResult->text(), QStringLiteral("正解 7 問　70 点　時間 7.0 秒"));
    ASSERT_EQ(s->ListViewKekka->topLevelItemCount(), 10);
    EXPECT_EQ(s->ListViewKekka->topLevelItem(0)->text(7), QStringLiteral("○"));

    const SeisekiRecord r = OnlyResult(4);
    EXPECT_EQ(r.Score, 70);
    EXPECT_EQ(r.ElapsedMs, 7000u);
    EXPECT_EQ(r.Kind, 5);
    EXPECT_EQ(r.Level, 10);
    EXPECT_EQ(r.Speed, 0);
    int total = 0;
    host->DBMain.User.ReadResults(5, 0, 0, nullptr, &total);
    EXPECT_EQ(total, 0);
}

TEST_F(CountingTest, CalcAnzanTypedRunIsSavedWithoutSecondPass) {
    Start();
    auto* s = Open<TFormPlayCalcAnzan>(12);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->ThreeChoice, 0);
    Click(s->LabelButtonKind[3]);  // 割り算（÷）
    Click(s->LabelButtonStart);
    EXPECT_EQ(host->PanelMainTitle->Caption(),
              QStringLiteral("【計算（暗算）】 トレーニング　　[割り算, レベル1]"));
    EXPECT_FALSE(s->Panel3Taku->isVisible());
    EXPECT_TRUE(s->EditKotae->isVisible());

    for (int q = 0; q < 10; ++q) {
        const exercises::CalcQuestion& c = s->Run.Current();
        EXPECT_EQ(c.Operator, 3);
        EXPECT_GE(c.Right, 1);
        EXPECT_LE(c.Right, 5);
        EXPECT_GE(c.Answer, 1);
        EXPECT_LE(c.Answer, 4);
        EXPECT_EQ(c.Left, c.Right * c.Answer);
        clock.advance(300);
        // Enter on an empty edit is no answer; letters are not typed.
        KeyOnWindow(s->EditKotae, Qt::Key_Return);
        KeyOnWindow(s->EditKotae, Qt::Key_X);
        ASSERT_TRUE(s->Run.Accepting());
        Type(s->EditKotae, QString::number(c.Answer));
        EXPECT_EQ(s->LabelKotae->text(), QString::number(c.Answer));
        AfterAnswer(s);
    }
    EXPECT_FALSE(s->PanelReviseQuery->isVisible());
    EXPECT_TRUE(s->PanelOutput->isVisible());

    const SeisekiRecord r = OnlyResult(5);
    EXPECT_EQ(r.Score, 100);
    EXPECT_EQ(r.ElapsedMs, 3000u);
    EXPECT_EQ(r.Kind, 3);
    EXPECT_EQ(r.Level, 0);

    // やめる, and the kind is remembered for both arithmetic screens.
    Click(s->FrameLevelNext->LabelButton4);
    s = Open<TFormPlayCalcAnzan>(11);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->KindSelect.Selected, 4);
}
