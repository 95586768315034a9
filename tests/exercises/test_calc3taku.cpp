// The three-choice arithmetic drill on the client, driven through its widgets
// with the random source, the clock and the timers in the test's hands.
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QLabel>
#include <QScrollBar>
#include <QTreeWidget>

#include "ExerciseFixture.h"
#include "Readable.h"
#include "ResultLayout.h"
#include "client/components/Labelbutton.h"
#include "client/components/Panel.h"
#include "client/components/_frame20select.h"
#include "client/components/_frameranking.h"
#include "exercises/_formplaycalc3taku.h"

using namespace client;

using namespace exercisetest;

namespace {
using Counting = ExerciseTest;
}  // namespace

TEST_F(Counting, Calc3TakuFirstPassReviseAndResultList) {
    auto* p = Open<TFormPlayCalc3Taku>();
    p->StartTraining(nullptr, false);
    Click(p->LabelButtonKind[5], QPoint(5, 5));  // 混合（＋－×）
    Click(p->FrameLevelSelect->Select.Button(3), QPoint(5, 5));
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
            Key(p, Qt::Key_1 + button, Qt::KeypadModifier);
            EXPECT_TRUE(p->Run.Accepting());
            Key(p, Qt::Key_1 + button);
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
    Click(p->LabelButtonPlayStart);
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
    Click(p->LabelButtonPlayStart);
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

// At 1024 x 768 the play area is the design's 924 x 628: with nobody logged
// in (no ranking to go on to) the ten rows of a run, wrong answers with their
// corrections, show whole without scrolling at the face of a touch caption,
// and the next actions stand under them, nothing over anything; so in a face
// whose lines are much higher than its glyphs (Noto Sans CJK's are 1.45 em).
TEST_F(Counting, Calc3TakuResultListShowsTenRowsWithoutScrolling) {
    const auto expect = [this](const QString& family) {
        auto* p = Open<TFormPlayCalc3Taku>();
        if (!family.isEmpty()) {
            QFont face = p->LabelDefSize->font();
            face.setFamily(family);
            p->LabelDefSize->setFont(face);
        }
        PlayConditions c = Conditions(4, 7, 20, 0, 10);  // mixed, the largest numbers
        p->StartTraining(&c, false);
        Click(p->LabelButtonPlayStart);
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
        EXPECT_GE(list->font().pixelSize(), readable::kMinButtonPx);
        EXPECT_EQ(list->verticalScrollBar()->maximum(), 0);
        const QRect last = list->visualItemRect(list->topLevelItem(9));
        EXPECT_LE(last.bottom(), list->viewport()->height());
        int width = 0;
        for (int col = 0; col < list->columnCount(); ++col) width += list->columnWidth(col);
        EXPECT_LE(width, list->viewport()->width());
        EXPECT_FALSE(p->PanelOutputNextRank->isVisible());
        for (TLabelButton* b : {p->LabelButtonNextActionRetry, p->LabelButtonNextActionUp,
                                p->LabelButtonNextActionDown, p->LabelButtonNextActionSelect})
            EXPECT_TRUE(b->isVisible()) << b->Caption().toStdString();
        const auto overlaps = resultlayout::Faults(p, p->PanelPageOutput);
        EXPECT_TRUE(overlaps.empty()) << resultlayout::Joined(overlaps);
        const auto faults = readable::Faults(p, p->PanelPageOutput);
        EXPECT_TRUE(faults.empty()) << readable::Joined(faults);
        Grab(p, QStringLiteral("calc3taku-result-ten") +
                    (family.isEmpty() ? QString() : QStringLiteral("-") + family.left(4)));
        delete p;
    };
    for (const QString& family : {QString(), QStringLiteral("Noto Sans CJK JP")}) {
        if (!family.isEmpty() && !QFontDatabase::families().contains(family)) continue;
        SCOPED_TRACE(family.toStdString());
        expect(family);
    }
}
