// The counting and arithmetic exercise screens, driven through their widgets
// with the random source, the clock and the timers in the test's hands.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QTreeWidget>

#include "ExerciseFixture.h"
#include "client/Dbforminfo.h"
#include "client/Dbmain.h"
#include "client/Dbplayparam.h"
#include "client/components/Labelbutton.h"
#include "client/components/Panel.h"
#include "client/components/_frame05select.h"
#include "client/components/_frame10select.h"
#include "client/components/_frame20select.h"
#include "client/components/_frameinputdigit.h"
#include "client/components/_frameranking.h"
#include "client/content/Random.h"
#include "exercises/Playimage.h"
#include "exercises/Registercounting.h"
#include "exercises/_formplay100kazoe.h"
#include "exercises/_formplaycalc3taku.h"
#include "exercises/_formplaycalcanzan.h"
#include "exercises/_formplaymarukazoe.h"
#include "platform/Clock.h"

using namespace client;

using namespace exercisetest;

namespace {
using Counting = ExerciseTest;
}  // namespace

// ---- Count the circles -------------------------------------------------

TEST_F(Counting, MaruKazoeRunOfTenWithSevenRight) {
    auto* p = Open<TFormPlayMaruKazoe>();
    p->StartTraining(nullptr, false);
    ASSERT_EQ(p->Page, PAGE_INPUT);
    Press(p->FrameLevelSelect->Select.Button(1), QPoint(5, 5));
    Press(p->FrameSpeedSelect->Select.Button(1), QPoint(5, 5));
    EXPECT_EQ(p->FrameSpeedSelect->Select.Button(10)->Caption(), QStringLiteral("速度10"));
    Grab(p, QStringLiteral("marukazoe-input"));
    Click(p->LabelButtonPlayStart);
    ASSERT_EQ(p->Page, PAGE_PLAY);

    for (int q = 1; q <= 10; ++q) {
        EXPECT_EQ(p->PanelMondaiNo->Caption(), QStringLiteral("第%1問").arg(q));
        EXPECT_EQ(p->LabelComment->text(), QStringLiteral("丸の数を覚えてください。"));
        EXPECT_TRUE(p->ImagePlay->isVisible());
        EXPECT_FALSE(p->PanelAnser->isVisible());
        EXPECT_EQ(p->TimerWait->interval(), 5000);
        const int n = p->Game().Number;
        EXPECT_GE(n, 1);
        EXPECT_LE(n, 5);
        if (q == 1) Grab(p, QStringLiteral("marukazoe-play"));
        p->TimerWaitTimer();  // the showing time is over
        EXPECT_FALSE(p->ImagePlay->isVisible());
        EXPECT_TRUE(p->PanelAnser->isVisible());
        EXPECT_EQ(p->LabelComment->text(), QStringLiteral("丸の数はいくつありましたか？"));
        EXPECT_TRUE(p->EditKotae->isEnabled());

        if (q == 1) {
            // Letters and Enter on an empty edit change nothing.
            Key(p->EditKotae, Qt::Key_A, QStringLiteral("a"));
            Key(p->EditKotae, Qt::Key_Return, QStringLiteral("\r"));
            EXPECT_TRUE(p->EditKotae->text().isEmpty());
            EXPECT_EQ(p->Phase(), 0);
            EXPECT_FALSE(p->LabelHantei->isVisible());
        }
        const bool right = q <= 7;
        // A leading zero still reads as the number.
        Type(p->EditKotae,
             (right ? QStringLiteral("0") : QString()) + QString::number(right ? n : n + 1));
        if (q == 2) Grab(p, QStringLiteral("marukazoe-answer"));
        Key(p->EditKotae, Qt::Key_Return, QStringLiteral("\r"));
        EXPECT_FALSE(p->EditKotae->isEnabled());
        EXPECT_FALSE(p->FrameInputDigit1->isVisible());
        if (right) {
            EXPECT_EQ(p->LabelHantei->text(), QStringLiteral("○ 正解です。"));
            EXPECT_EQ(p->TimerWait->interval(), 1000);
        } else {
            EXPECT_EQ(p->LabelHantei->text(), QStringLiteral("× 正解は %1 でした").arg(n));
            EXPECT_EQ(p->TimerWait->interval(), 1500);
        }
        p->TimerWaitTimer();  // the judgement has been shown
        if (q < 10) {
            EXPECT_FALSE(p->PanelPagePlay->isVisible());  // the pause before the next question
            p->TimerMondaiWaitTimer();
        }
    }
    ASSERT_EQ(p->Page, PAGE_OUTPUT);
    EXPECT_EQ(p->PanelOutTensuu->Caption(), QStringLiteral("70点"));
    EXPECT_EQ(p->Result.ResultAnswer, 7);
    EXPECT_EQ(p->Result.ResultNotAnswer, 3);
    Grab(p, QStringLiteral("marukazoe-result"));
}

TEST_F(Counting, MaruKazoeDigitPadTypesIntoTheAnswer) {
    auto* p = Open<TFormPlayMaruKazoe>();
    root->activateWindow();
    QApplication::setActiveWindow(root);
    PlayConditions c = Conditions(2, 0, 10, 10, 1);
    p->StartTraining(&c, false);
    p->LabelButtonPlayStartClick();
    EXPECT_EQ(p->TimerWait->interval(), 3200);
    EXPECT_GE(p->Game().Number, 55);
    EXPECT_LE(p->Game().Number, 65);
    p->TimerWaitTimer();
    if (QApplication::focusWidget() != p->EditKotae)
        GTEST_SKIP() << "no keyboard focus on this platform";
    const QString digits = QString::number(p->Game().Number);
    for (QChar d : digits) Click(p->FrameInputDigit1->LabelButtonDigit[d.unicode() - '0']);
    Settle();
    EXPECT_EQ(p->EditKotae->text(), digits);
    Click(p->FrameInputDigit1->LabelButtonEnter);
    Settle();
    EXPECT_EQ(p->Phase(), 1);
    p->TimerWaitTimer();
    ASSERT_EQ(p->Page, PAGE_OUTPUT);
    EXPECT_EQ(p->PanelOutTensuu->Caption(), QStringLiteral("100点"));
}

// ---- Count to one hundred ---------------------------------------------

TEST_F(Counting, Kazoe100CountsToAHundredAtTheChosenPace) {
    auto* p = Open<TFormPlay100Kazoe>();
    p->StartTraining(nullptr, false);
    Press(p->LabelButtonLevel[2], QPoint(5, 5));
    EXPECT_EQ(p->LevelSelect.Selected, 3);
    Grab(p, QStringLiteral("100kazoe-input"));
    Click(p->LabelButtonPlayStart);
    ASSERT_EQ(p->Page, PAGE_PLAY);
    EXPECT_EQ(p->Conditions.Count, 100);
    for (int k = 1; k < 100; ++k) {
        ASSERT_EQ(p->LabelNumber->text(), QString::number(k));
        ASSERT_EQ(p->TimerWait->interval(), 900);
        if (k == 37) Grab(p, QStringLiteral("100kazoe-play"));
        p->TimerWaitTimer();
        ASSERT_FALSE(p->PanelNextAction->isVisible());  // free mode never pauses
    }
    EXPECT_EQ(p->LabelNumber->text(), QStringLiteral("100"));
    p->TimerWaitTimer();
    EXPECT_EQ(p->TimerWait->interval(), 1000);
    EXPECT_EQ(p->Page, PAGE_PLAY);
    LogInPatient();
    p->TimerWaitTimer();
    ASSERT_EQ(p->Page, PAGE_OUTPUT);
    EXPECT_TRUE(p->Label3->isVisible());
    EXPECT_FALSE(p->PanelOutTensuu->isVisible());
    EXPECT_FALSE(p->PanelOutTime->isVisible());
    p->FrameRanking->show();  // as the base does for a patient
    EXPECT_FALSE(p->FrameRanking->isVisible());
    Grab(p, QStringLiteral("100kazoe-result"));
}

TEST_F(Counting, Kazoe100MenuItemPausesAndStartsOver) {
    auto* p = Open<TFormPlay100Kazoe>();
    PlayConditions c = Conditions(3, 0, 1, 2, 100);
    p->StartTraining(&c, true);
    p->LabelButtonExplainNextClick();
    p->LabelButtonPlayStartClick();
    ASSERT_EQ(p->Page, PAGE_PLAY);
    ASSERT_EQ(p->Progress, 1);
    std::vector<int> pauses;
    bool restarted = false;
    for (int guard = 0; guard < 200 && p->Page == PAGE_PLAY && p->Progress < 100; ++guard) {
        p->TimerWaitTimer();
        if (p->PanelNextAction->isVisible()) {
            pauses.push_back(p->Progress);
            if (p->Progress == 40 && !restarted) {
                restarted = true;
                Grab(p, QStringLiteral("100kazoe-pause"));
                Click(p->LabelButtonNext[1]);  // 最初から
                EXPECT_EQ(p->Progress, 1);
                // Only the first circle is on the board again.
                const QRect second = p->Board().CircleRect(2);
                EXPECT_EQ(p->ImagePlay->Picture().pixelColor(second.center()),
                          QColor(0x00, 0x30, 0x00));
                pauses.clear();
            } else {
                Click(p->LabelButtonNext[0]);  // 続ける
            }
        }
    }
    EXPECT_EQ(pauses, (std::vector<int>{10, 20, 30, 40, 50, 60, 70, 80, 90}));
    EXPECT_EQ(p->Progress, 100);

    QPointer<TFormPlay100Kazoe> guard(p);
    root->ChildScreen.AttachScreen(root, p, true);
    p->StartPlay();
    for (int i = 0; i < 10; ++i) p->TimerWaitTimer();
    ASSERT_TRUE(p->PanelNextAction->isVisible());
    Click(p->LabelButtonNext[2]);  // やめる
    Settle();
    EXPECT_TRUE(guard.isNull());
}

// ---- Arithmetic drills -------------------------------------------------

TEST_F(Counting, Calc3TakuFirstPassReviseAndResultList) {
    auto* p = Open<TFormPlayCalc3Taku>();
    p->StartTraining(nullptr, false);
    Press(p->LabelButtonKind[5], QPoint(5, 5));  // 混合（＋－×）
    Press(p->FrameLevelSelect->Select.Button(3), QPoint(5, 5));
    Grab(p, QStringLiteral("calc3taku-input"));
    Click(p->LabelButtonPlayStart);
    ASSERT_EQ(p->Page, PAGE_PLAY);
    EXPECT_EQ(p->Conditions.Kind1, 6);

    std::string ops;
    uint32_t shown = 0;
    for (int q = 0; q < 10; ++q) {
        const auto& question = p->Run.Questions()[static_cast<size_t>(q)];
        ops += "+-x/"[question.Operator];
        EXPECT_EQ(p->PanelMondaiNo->Caption(), QStringLiteral("第%1問").arg(q + 1));
        EXPECT_EQ(p->PanelMondai->Caption(), exercises::CCalcDrill::QuestionText(question));
        EXPECT_TRUE(p->LabelComment->isVisible());
        const int right = exercises::CCalcDrill::RightButton(p->Run.Layout());
        EXPECT_EQ(p->Run.Value(right), question.Answer);
        clock.advance(2000 + q);
        shown += 2000 + q;
        const bool wrong = q == 1 || q == 4 || q == 8;
        const int button = wrong ? (right + 1) % 3 : right;
        if (q == 2) {
            // The numeric pad does not answer; the main keyboard's keys do.
            Key(p, Qt::Key_1 + button, QString::number(button + 1), Qt::KeypadModifier);
            EXPECT_TRUE(p->Run.Accepting());
            Key(p, Qt::Key_1 + button, QString::number(button + 1));
        } else {
            Click(p->LabelButtonAns[button]);
        }
        EXPECT_FALSE(p->Run.Accepting());
        EXPECT_FALSE(p->LabelButtonAns[0]->isEnabled());
        EXPECT_EQ(p->LabelButtonAns[button]->DisabledFaceColor(), TFormPlayCalc3Taku::ButtonColor);
        EXPECT_EQ(p->LabelButtonAns[(button + 1) % 3]->DisabledFaceColor(), 0x808080u);
        EXPECT_EQ(p->LabelHantei->text(), wrong ? QStringLiteral("×") : QStringLiteral("○"));
        if (wrong) {
            EXPECT_EQ(p->LabelHanteiA->text(), QStringLiteral("正解は %1").arg(question.Answer));
        }
        if (q == 1) Grab(p, QStringLiteral("calc3taku-wrong"));
        EXPECT_EQ(p->TimerWait->interval(), 1000);
        clock.advance(1000);              // the judgement time is not counted
        Click(p->LabelButtonAns[right]);  // too late: ignored
        p->TimerWaitTimer();
        if (q < 9) {
            EXPECT_FALSE(p->PanelPagePlay->isVisible());
            clock.advance(250);
            p->TimerMondaiWaitTimer();
        }
    }
    EXPECT_EQ(ops, "+-x+-x+-x+");
    ASSERT_TRUE(p->PanelReviseQuery->isVisible());
    EXPECT_EQ(p->LabelReviseCommnet->text(), QStringLiteral("不正解が 3 問ありました。"));
    Grab(p, QStringLiteral("calc3taku-revise"));
    Click(p->LabelButtonNextActionReviseCencel);
    ASSERT_EQ(p->Page, PAGE_OUTPUT);
    EXPECT_EQ(p->PanelOutTensuu->Caption(), QStringLiteral("70点"));
    EXPECT_EQ(p->Result.ResultTime, static_cast<int32_t>(shown));
    EXPECT_TRUE(p->ListViewKekka->isVisible());
    EXPECT_FALSE(p->FrameRanking->isVisible());
    EXPECT_FALSE(
        p->PanelOutputNextRank->isVisible());  // nobody logged in: the buttons are reachable
    EXPECT_TRUE(p->LabelButtonNextActionRetry->isVisible());

    ASSERT_EQ(p->ListViewKekka->topLevelItemCount(), 10);
    const QTreeWidgetItem* rightRow = p->ListViewKekka->topLevelItem(0);
    const QTreeWidgetItem* wrongRow = p->ListViewKekka->topLevelItem(1);
    EXPECT_EQ(rightRow->text(1), QStringLiteral("( 1) "));
    EXPECT_EQ(rightRow->text(7), QStringLiteral("○"));
    EXPECT_TRUE(rightRow->text(8).isEmpty());
    EXPECT_TRUE(rightRow->text(9).isEmpty());
    EXPECT_EQ(wrongRow->text(7), QStringLiteral("×"));
    EXPECT_EQ(wrongRow->text(8), QStringLiteral(" 正解 "));
    EXPECT_EQ(wrongRow->text(9), QString::number(p->Run.Questions()[1].Answer));
    EXPECT_EQ(wrongRow->text(6), QString::number(p->Run.Questions()[1].UserAnswer));
    EXPECT_EQ(wrongRow->foreground(6).color(), QColor(0, 255, 0));
    EXPECT_EQ(wrongRow->foreground(7).color(), QColor(255, 0, 0));
    EXPECT_EQ(wrongRow->foreground(9).color(), QColor(255, 255, 0));
    Grab(p, QStringLiteral("calc3taku-result"));
}

TEST_F(Counting, Calc3TakuSecondPassRepeatsWrongQuestionsWithoutScoring) {
    LogInPatient();
    auto* p = Open<TFormPlayCalc3Taku>();
    PlayConditions c = Conditions(4, 1, 1, 0, 4);
    p->StartTraining(&c, false);
    p->LabelButtonPlayStartClick();
    auto answer = [&](bool right) {
        const int r = exercises::CCalcDrill::RightButton(p->Run.Layout());
        Click(p->LabelButtonAns[right ? r : (r + 1) % 3]);
        clock.advance(1000);
        p->TimerWaitTimer();
        if (p->TimerMondaiWait->isActive()) p->TimerMondaiWaitTimer();
    };
    answer(true);
    answer(false);  // question 2
    answer(true);
    answer(false);  // question 4
    ASSERT_TRUE(p->PanelReviseQuery->isVisible());
    EXPECT_EQ(p->LabelReviseCommnet->text(), QStringLiteral("不正解が 2 問ありました。"));
    const uint32_t before = p->Stopwatch.Stop();
    Click(p->LabelButtonNextActionReviseOK);
    EXPECT_TRUE(p->Run.SecondPass());
    EXPECT_TRUE(p->TimerMondaiWait->isActive());
    p->TimerMondaiWaitTimer();
    EXPECT_EQ(p->Run.Progress(), 1);
    EXPECT_EQ(p->PanelMondaiNo->Caption(), QStringLiteral("第2問"));
    clock.advance(3000);
    answer(false);  // asked again
    EXPECT_EQ(p->Run.Progress(), 1);
    EXPECT_EQ(p->LabelHanteiA->text(), QStringLiteral("不正解です。やり直します。"));
    clock.advance(500);
    answer(true);
    EXPECT_EQ(p->Run.Progress(), 3);
    clock.advance(500);
    answer(true);
    ASSERT_EQ(p->Page, PAGE_OUTPUT);
    EXPECT_EQ(p->PanelOutTensuu->Caption(), QStringLiteral("50点"));
    EXPECT_EQ(p->Result.ResultTime, static_cast<int32_t>(before + 4000));
    EXPECT_EQ(p->ListViewKekka->topLevelItem(1)->text(7), QStringLiteral("○"));
    // A patient sees the list first, then the ranking behind "次へ".
    EXPECT_TRUE(p->ListViewKekka->isVisible());
    EXPECT_TRUE(p->PanelOutputNextRank->isVisible());
    Click(p->LabelButtonNextActionRank);
    EXPECT_FALSE(p->ListViewKekka->isVisible());
    EXPECT_FALSE(p->PanelOutputNextRank->isVisible());
    EXPECT_TRUE(p->FrameRanking->isVisible());
}

TEST_F(Counting, Calc3TakuAllRightAsksNoSecondPassAndDivisionLevelOne) {
    auto* p = Open<TFormPlayCalc3Taku>();
    PlayConditions c = Conditions(4, 4, 1, 0, 10);
    p->StartTraining(&c, false);
    p->LabelButtonPlayStartClick();
    for (int q = 0; q < 10; ++q) {
        const auto& question = p->Run.Questions()[static_cast<size_t>(q)];
        EXPECT_EQ(question.Operator, exercises::OP_DIV);
        EXPECT_GE(question.Right, 1);
        EXPECT_LE(question.Right, 5);
        EXPECT_GE(question.Answer, 1);
        EXPECT_LE(question.Answer, 4);
        Click(p->LabelButtonAns[exercises::CCalcDrill::RightButton(p->Run.Layout())]);
        p->TimerWaitTimer();
        if (q < 9) p->TimerMondaiWaitTimer();
    }
    EXPECT_FALSE(p->PanelReviseQuery->isVisible());
    ASSERT_EQ(p->Page, PAGE_OUTPUT);
    EXPECT_EQ(p->PanelOutTensuu->Caption(), QStringLiteral("100点"));
}

// At 1024 x 768 the play area is the design's 924 x 628: the ten rows of a
// run, wrong answers with their corrections, show whole without scrolling.
TEST_F(Counting, Calc3TakuResultListShowsTenRowsWithoutScrolling) {
    auto* p = Open<TFormPlayCalc3Taku>();
    PlayConditions c = Conditions(4, 7, 20, 0, 10);  // mixed, the largest numbers
    p->StartTraining(&c, false);
    p->LabelButtonPlayStartClick();
    for (int q = 0; q < 10; ++q) {
        const int right = exercises::CCalcDrill::RightButton(p->Run.Layout());
        Click(p->LabelButtonAns[(right + 1) % 3]);
        p->TimerWaitTimer();
        if (p->TimerMondaiWait->isActive()) p->TimerMondaiWaitTimer();
    }
    Click(p->LabelButtonNextActionReviseCencel);
    ASSERT_EQ(p->Page, PAGE_OUTPUT);
    Settle();
    QTreeWidget* list = p->ListViewKekka;
    ASSERT_EQ(list->topLevelItemCount(), 10);
    EXPECT_GE(list->font().pixelSize(), 18);
    EXPECT_EQ(list->verticalScrollBar()->maximum(), 0);
    const QRect last = list->visualItemRect(list->topLevelItem(9));
    EXPECT_LE(last.bottom(), list->viewport()->height());
    int width = 0;
    for (int col = 0; col < list->columnCount(); ++col) width += list->columnWidth(col);
    EXPECT_LE(width, list->viewport()->width());
    Grab(p, QStringLiteral("calc3taku-result-ten"));
}

TEST_F(Counting, CalcAnzanTypedAnswersAndQuestionPlacement) {
    auto* p = Open<TFormPlayCalcAnzan>();
    PlayConditions c = Conditions(5, 3, 5, 0, 2);
    p->StartTraining(&c, false);
    Grab(p, QStringLiteral("calcanzan-input"));
    p->LabelButtonPlayStartClick();
    const auto& q = p->Run.Questions()[0];
    EXPECT_EQ(p->LabelMondai->text(), exercises::CCalcDrill::QuestionText(q));
    // A short question ends at the page's centre, the edit right after it.
    EXPECT_EQ(p->LabelMondai->geometry().right() + 1, p->PanelPagePlay->width() / 2);
    EXPECT_EQ(p->EditKotae->x(), p->PanelPagePlay->width() / 2);
    EXPECT_TRUE(p->FrameInputDigit1->isVisible());

    clock.advance(1500);
    Key(p->EditKotae, Qt::Key_Return, QStringLiteral("\r"));  // empty: still open
    Key(p->EditKotae, Qt::Key_X, QStringLiteral("x"));
    EXPECT_TRUE(p->Run.Accepting());
    EXPECT_TRUE(p->EditKotae->text().isEmpty());
    clock.advance(500);
    Type(p->EditKotae, QString::number(q.Answer) + QStringLiteral("9"));
    Key(p->EditKotae, Qt::Key_Backspace, QStringLiteral("\b"));
    EXPECT_EQ(p->EditKotae->text(), QString::number(q.Answer));
    Grab(p, QStringLiteral("calcanzan-play"));
    Key(p->EditKotae, Qt::Key_Enter, QStringLiteral("\r"));
    EXPECT_FALSE(p->Run.Accepting());
    EXPECT_FALSE(p->EditKotae->isVisible());
    EXPECT_EQ(p->LabelKotae->text(), QString::number(q.Answer));
    EXPECT_EQ(p->LabelHantei->text(), QStringLiteral("○"));
    Grab(p, QStringLiteral("calcanzan-right"));
    p->TimerWaitTimer();
    p->TimerMondaiWaitTimer();
    EXPECT_TRUE(p->EditKotae->isVisible());
    EXPECT_TRUE(p->EditKotae->text().isEmpty());
    Type(p->EditKotae, QString::number(p->Run.Questions()[1].Answer + 1));
    Key(p->EditKotae, Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_EQ(p->LabelHanteiA->text(),
              QStringLiteral("正解は %1").arg(p->Run.Questions()[1].Answer));
    p->TimerWaitTimer();
    ASSERT_TRUE(p->PanelReviseQuery->isVisible());
    Click(p->LabelButtonNextActionReviseCencel);
    ASSERT_EQ(p->Page, PAGE_OUTPUT);
    EXPECT_EQ(p->PanelOutTensuu->Caption(), QStringLiteral("50点"));
    EXPECT_EQ(p->Result.ResultTime, 2000);  // the time the first question was open
    EXPECT_EQ(p->PanelOutTime->Caption(), QStringLiteral("2.0 秒"));
    Grab(p, QStringLiteral("calcanzan-result"));
}

TEST_F(Counting, CalcLevelPageNamesTheKind) {
    auto* p = Open<TFormPlayCalcAnzan>();
    PlayConditions c = Conditions(5, 7, 12, 0, 10);
    p->StartTraining(&c, true);
    ASSERT_EQ(p->Page, PAGE_EXPLAIN);
    Grab(p, QStringLiteral("calcanzan-explain"));
    Click(p->LabelButtonExplainNext);
    ASSERT_EQ(p->Page, PAGE_LEVEL);
    EXPECT_EQ(p->PanelDispLevelItem[0]->Caption(), QStringLiteral("種類"));
    EXPECT_EQ(p->LabelDispLevel[0]->text(), QStringLiteral("混合４則"));
    EXPECT_EQ(p->LabelDispLevel[1]->text(), QStringLiteral("12"));
    Grab(p, QStringLiteral("calcanzan-level"));
}

TEST_F(Counting, RegisteredUnderTheirScreenNames) {
    RegisterCountingScreens();
    struct Case {
        const char* name;
        const char* objectName;
    };
    const Case cases[] = {{"PlayMaruKazoe", "FormPlayMaruKazoe"},
                          {"Play100Kazoe", "FormPlay100Kazoe"},
                          {"PlayCalc3Taku", "FormPlayCalc3Taku"},
                          {"PlayCalcAnzan", "FormPlayCalcAnzan"},
                          {"PlayCalc100Masu", "FormPlayCalc100Masu"}};
    for (const Case& c : cases) {
        TFormBase* s = CreateScreen(root, QString::fromLatin1(c.name));
        ASSERT_NE(s, nullptr) << c.name;
        EXPECT_EQ(s->objectName(), QString::fromLatin1(c.objectName));
        auto* play = qobject_cast<TFormBasePlay*>(s);
        ASSERT_NE(play, nullptr);
        ASSERT_NE(play->GetTraining(), nullptr);
        EXPECT_EQ(QStringLiteral("Play") + QString::fromLatin1(play->GetTraining()->Key),
                  QString::fromLatin1(c.name));
        delete s;
    }
}
