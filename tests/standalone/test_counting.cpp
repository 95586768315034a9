// The counting and arithmetic screens on the stand-alone play base, driven
// through the host: a run plays to its result and lands in the results file.
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QTreeWidget>

#include "HostFixture.h"
#include "client/components/Labelbutton.h"
#include "client/components/Panel.h"
#include "client/components/_frame05select.h"
#include "client/components/_frame10select.h"
#include "client/components/_frame20select.h"
#include "client/components/_frameinputdigit.h"
#include "platform/Clock.h"
#include "standalone/_formmenuplay.h"
#include "standalone/_framenextlevel.h"
#include "standalone/exercises/Playimage.h"
#include "standalone/exercises/_formplay100kazoe.h"
#include "standalone/exercises/_formplaycalcanzan.h"
#include "standalone/exercises/_formplaymarukazoe.h"

using namespace holm;

namespace {

// Plays complete runs of three screens, answered by typing, by choosing a button or, for the
// counting to 100, by waiting alone. The tests call TimerWaitTimer directly instead of letting
// real time pass; each call ends one phase, so their number and order must match the screen's
// phases. Answer times come from the fake clock, which the tests advance before answering. Most
// tests end by reopening a screen from the play menu to see that the choices were kept.
class CountingTest : public HostTest {
protected:
    template <class T>
    T* Open(int menuTag) {
        // Tests reopen screens from the play menu, where the leading command must be left out. The
        // menuTag is the menu's command and not the TrainingID: 11 opens the training saved under
        // 4, and 12 the one saved under 5.
        if (!Current<TFormMenuPlay>()) host->Command(1);
        host->Command(menuTag);
        return Current<T>();
    }

    // The one record of a training's results file.
    SeisekiRecord OnlyResult(uint16_t trainingId) {
        SeisekiRecord rec[2] = {};
        int total = 0;
        // The buffer holds two, so a second record would show in the returned count as well as in
        // the total.
        EXPECT_EQ(host->DBMain.User.ReadResults(trainingId, 0, 2, rec, &total), 1);
        EXPECT_EQ(total, 1);
        return rec[0];
    }

    static void Type(QWidget* edit, const QString& text) {
        // Sent as key strokes, so the edit's own filtering takes part; Return hands the answer in.
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }

    // Runs the screen's one-shot timer through the judgement and, when one
    // follows, the short pause before the next question.
    template <class T>
    static void AfterAnswer(T* s) {
        // This call ends the judgement. If the timer is running afterwards, a pause follows and
        // the next call ends that too; after the last question it is stopped, and a second call
        // would be one too many.
        s->TimerWaitTimer();
        if (s->TimerWait->isActive()) s->TimerWaitTimer();
    }

    // Answers the current three-choice question right or wrong.
    static void Choose(TFormPlayCalcAnzan* s, bool right) {
        // The loop takes the first button whose match with the answer equals the wish. With answer
        // 12 and buttons 11, 12, 13, right picks 12 and wrong picks 11.
        const int answer = s->Run.Current().Answer;
        for (client::TLabelButton* b : s->LabelButtonAns)
            if ((b->Caption().toInt() == answer) == right) {
                QTest::mouseClick(b, Qt::LeftButton);
                return;
            }
        FAIL() << "no button to choose";
    }

    platform::ScopedFakeClock clock{1000};
};

}  // namespace

TEST_F(CountingTest, MaruKazoeRunIsScoredAndSaved) {
    Start();
    auto* s = Open<TFormPlayMaruKazoe>(2);
    ASSERT_NE(s, nullptr);
    QTest::mousePress(s->FrameLevelSelect->Select.Button(3), Qt::LeftButton);
    QTest::mousePress(s->FrameSpeedSelect->Select.Button(2), Qt::LeftButton);
    Click(s->LabelButtonStart);
    EXPECT_EQ(host->PanelMainTitle->Caption(),
              QStringLiteral("【丸を数える】 トレーニング　　[レベル3, 速度2]"));
    // Level 3 and speed 2 give (9000 + 2000) / 2 = 5500 ms of showing time.
    EXPECT_EQ(s->TimerWait->interval(), (3000 * 3 + 2000) / 2);

    for (int q = 1; q <= 10; ++q) {
        // Phase 0 covers both the showing and the wait for an answer; phase 1 is the judgement.
        ASSERT_EQ(s->Phase(), 0);
        EXPECT_EQ(s->PanelMondaiNo->Caption(), QString::asprintf("第%d問", q));
        // Kept in a local because the judgement text is compared with it after the answer has been
        // given.
        const int n = s->Game().Number;
        EXPECT_GE(n, 7);
        EXPECT_LE(n, 11);
        EXPECT_EQ(static_cast<int>(s->Game().Squares.size()), n);
        s->TimerWaitTimer();  // the showing time is over
        ASSERT_TRUE(s->EditKotae->isEnabled());
        // Enter on an empty edit and letters do nothing.
        QTest::keyClick(s->EditKotae, Qt::Key_Return);
        QTest::keyClicks(s->EditKotae, QStringLiteral("ab"));
        ASSERT_EQ(s->Phase(), 0);
        // Seven right (the first with a leading zero), three wrong.
        Type(s->EditKotae, q == 1 ? QStringLiteral("0") + QString::number(n)
                                  : QString::number(q <= 7 ? n : n + 1));
        // The leading zero does not matter: 07 counts as 7. The wrong answers are one too high.
        ASSERT_EQ(s->Phase(), 1);
        EXPECT_EQ(s->LabelHantei->text(), q <= 7 ? QStringLiteral("○ 正解です。")
                                                 : QString::asprintf("× 正解は %d でした", n));
        s->TimerWaitTimer();              // the judgement has been shown
        // The tenth judgement leads straight to the result, so there is no pause to end.
        if (q < 10) s->TimerWaitTimer();  // the pause before the next question
    }
    EXPECT_FALSE(s->Playing);
    EXPECT_TRUE(s->PanelOutput->isVisible());
    EXPECT_EQ(s->LabelResult->text(), QStringLiteral("正解 7 問　間違い 3 問\n70 点"));

    const SeisekiRecord r = OnlyResult(2);
    EXPECT_EQ(r.Score, 70);
    // This training is scored but not timed.
    EXPECT_EQ(r.ElapsedMs, 0u);
    EXPECT_EQ(r.Kind, 0);
    // Level and speed are stored counting from zero: level 3 as 2 and, below, speed 2 as 1.
    EXPECT_EQ(r.Level, 2);
    EXPECT_EQ(r.Speed, 1);
    EXPECT_EQ(boxes.Count(), 0u);

    // やめる goes back to the menu; the choices are remembered.
    Click(s->FrameLevelNext->LabelButton4);
    ASSERT_NE(Current<TFormMenuPlay>(), nullptr);
    s = Open<TFormPlayMaruKazoe>(2);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->FrameLevelSelect->Select.Selected, 3);
    EXPECT_EQ(s->FrameSpeedSelect->Select.Selected, 2);
}

TEST_F(CountingTest, Calc3TakuRunWithSecondPassIsTimedAndSaved) {
    Start();
    auto* s = Open<TFormPlayCalcAnzan>(11);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->ThreeChoice, 1);
    QTest::mousePress(s->LabelButtonKind[5], Qt::LeftButton);  // 混合（＋－×）
    QTest::mousePress(s->FrameLevelSelect->Select.Button(11), Qt::LeftButton);
    Click(s->LabelButtonStart);
    EXPECT_EQ(host->PanelMainTitle->Caption(),
              QStringLiteral("【計算（暗算三択）】 トレーニング　　[混合３則, レベル11]"));
    ASSERT_EQ(s->Run.Questions().size(), 10u);
    // The mixed kind takes its three operators in turn, so question i has operator i % 3 and the
    // tenth is back at 0.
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
            // Keys 1 to 3 stand for the buttons by index: the answer on LabelButtonAns[1] is given
            // with key 2.
            for (int i = 0; i < 3; ++i)
                if (s->LabelButtonAns[i]->Caption().toInt() == s->Run.Current().Answer)
                    key = Qt::Key_1 + i;
            QTest::keyClick(s, static_cast<Qt::Key>(key));
        } else {
            // Questions 1 to 6 are right here, which with the keyboard answer makes seven; 7, 8
            // and 9 are wrong.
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
    // Wrong answers in the first pass bring up this question instead of the result.
    ASSERT_TRUE(s->PanelReviseQuery->isVisible());
    EXPECT_EQ(s->LabelReviseCommnet->text(), QStringLiteral("不正解が 3 問ありました。"));

    // The second pass asks the wrong ones again; a wrong answer repeats the question.
    Click(s->LabelButtonNextActionReviseOK);
    ASSERT_TRUE(s->Run.SecondPass());
    // Progress is the index of the question, and the first wrong one was 7.
    EXPECT_EQ(s->Run.Progress(), 7);
    s->TimerWaitTimer();  // the pause before the question
    clock.advance(500);
    Choose(s, false);
    EXPECT_EQ(s->LabelHanteiA->text(), QStringLiteral("不正解です。やり直します。"));
    AfterAnswer(s);
    // The wrong answer leaves Progress where it was, so the loop below still has all three
    // questions to answer.
    EXPECT_EQ(s->Run.Progress(), 7);
    for (int q = 7; q < 10; ++q) {
        EXPECT_EQ(s->Run.Progress(), q);
        clock.advance(500);
        Choose(s, true);
        AfterAnswer(s);
    }
    EXPECT_FALSE(s->Playing);
    EXPECT_TRUE(s->PanelOutput->isVisible());
    // The first pass takes 10 × 500 ms and the second 4 × 500 ms, its wrong answer included: 5000
    // + 2000 = 7000.
    EXPECT_EQ(s->LastElapsedMs(), 7000u);
    // The score is that of the first pass; correcting the three answers in the second does not
    // raise it.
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
    // The three-choice and typed trainings share a screen class, so this makes sure that the run
    // did not land under the typed one's number.
    host->DBMain.User.ReadResults(5, 0, 0, nullptr, &total);
    EXPECT_EQ(total, 0);
}

TEST_F(CountingTest, CalcAnzanTypedRunIsSavedWithoutSecondPass) {
    Start();
    auto* s = Open<TFormPlayCalcAnzan>(12);
    ASSERT_NE(s, nullptr);
    // The same class as for command 11, here with typed answers in place of the three buttons.
    EXPECT_EQ(s->ThreeChoice, 0);
    QTest::mousePress(s->LabelButtonKind[3], Qt::LeftButton);  // 割り算（÷）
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
        // The dividend is built from divisor and answer, so nothing is left over: at most 5 × 4 =
        // 20, asked as 20 ÷ 5.
        EXPECT_EQ(c.Left, c.Right * c.Answer);
        clock.advance(300);
        // Enter on an empty edit is no answer; letters are not typed.
        QTest::keyClick(s->EditKotae, Qt::Key_Return);
        QTest::keyClicks(s->EditKotae, QStringLiteral("x"));
        // Neither key has used up the question, so the answer typed next is its first.
        ASSERT_TRUE(s->Run.Accepting());
        Type(s->EditKotae, QString::number(c.Answer));
        EXPECT_EQ(s->LabelKotae->text(), QString::number(c.Answer));
        AfterAnswer(s);
    }
    // With no wrong answer the run goes straight to the result.
    EXPECT_FALSE(s->PanelReviseQuery->isVisible());
    EXPECT_TRUE(s->PanelOutput->isVisible());

    const SeisekiRecord r = OnlyResult(5);
    EXPECT_EQ(r.Score, 100);
    // Ten answers at 300 ms each.
    EXPECT_EQ(r.ElapsedMs, 3000u);
    EXPECT_EQ(r.Kind, 3);
    EXPECT_EQ(r.Level, 0);

    // やめる, and the kind is remembered for both arithmetic screens.
    Click(s->FrameLevelNext->LabelButton4);
    s = Open<TFormPlayCalcAnzan>(11);
    ASSERT_NE(s, nullptr);
    // Chosen on the typed screen and read on the three-choice one. Selected counts from 1, so
    // button index 3 is 4 here.
    EXPECT_EQ(s->KindSelect.Selected, 4);
}

TEST_F(CountingTest, Kazoe100CountsToTheEndAndSavesNothing) {
    Start();
    auto* s = Open<TFormPlay100Kazoe>(3);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->LevelSelect.Selected, 2);  // 普通 by default
    QTest::mousePress(s->LabelButtonLevel[2], Qt::LeftButton);
    Click(s->LabelButtonStart);
    EXPECT_EQ(host->PanelMainTitle->Caption(),
              QStringLiteral("【１～１００数え】 トレーニング　　[速く]"));

    // Each call moves on to the next number; the one made at 100 ends the counting and starts the
    // closing phase.
    for (int n = 1; n <= 100; ++n) {
        ASSERT_EQ(s->LabelNumber->text(), QString::number(n));
        ASSERT_EQ(s->TimerWait->interval(), 900);
        s->TimerWaitTimer();
    }
    // Number 100's circle is on the board: last column, top row.
    const QRect last = s->Board().CircleRect(100);
    // The corner pixel serves as background, so a difference at the centre means that the circle
    // has been drawn.
    EXPECT_NE(s->ImagePlay->Canvas().pixelColor(last.center()),
              s->ImagePlay->Canvas().pixelColor(2, 2));
    EXPECT_EQ(s->Phase(), 1);
    // The full board stays for one more second before the result panel takes its place.
    EXPECT_EQ(s->TimerWait->interval(), 1000);
    EXPECT_TRUE(s->PanelPlay->isVisible());
    s->TimerWaitTimer();
    EXPECT_TRUE(s->PanelOutput->isVisible());
    EXPECT_FALSE(s->Playing);
    EXPECT_TRUE(s->Label3->isVisible());

    int total = 0;
    host->DBMain.User.ReadResults(3, 0, 0, nullptr, &total);
    EXPECT_EQ(total, 0);
    EXPECT_EQ(boxes.Count(), 0u);

    // Back to the menu; the speed is remembered.
    host->Command(HC_BACK);
    // Delivers the queued change of screen, without which the menu would not yet be the current
    // one.
    QCoreApplication::sendPostedEvents();
    ASSERT_NE(Current<TFormMenuPlay>(), nullptr);
    s = Open<TFormPlay100Kazoe>(3);
    ASSERT_NE(s, nullptr);
    // Button index 2 is choice 3, as the choices count from 1.
    EXPECT_EQ(s->LevelSelect.Selected, 3);
}
