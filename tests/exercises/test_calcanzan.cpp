// The typed arithmetic drill on the client, driven through its widgets with
// the clock and the timers in the test's hands.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>

#include "ExerciseFixture.h"
#include "client/components/Labelbutton.h"
#include "client/components/Panel.h"
#include "client/components/_frameinputdigit.h"
#include "exercises/_formplaycalcanzan.h"

using namespace client;

using namespace exercisetest;

namespace {
using Counting = ExerciseTest;
}  // namespace

TEST_F(Counting, CalcAnzanTypedAnswersAndQuestionPlacement) {
    auto* p = Open<TFormPlayCalcAnzan>();
    PlayConditions c = Conditions(5, 3, 5, 0, 2);
    p->StartTraining(&c, false);
    Grab(p, QStringLiteral("calcanzan-input"));
    Click(p->LabelButtonPlayStart);
    const auto& q = p->Run.Questions()[0];
    EXPECT_EQ(p->LabelMondai->text(), exercises::CCalcDrill::QuestionText(q));
    // A short question ends at the page's centre, the edit right after it.
    EXPECT_EQ(p->LabelMondai->geometry().right() + 1, p->PanelPagePlay->width() / 2);
    EXPECT_EQ(p->EditKotae->x(), p->PanelPagePlay->width() / 2);
    EXPECT_TRUE(p->FrameInputDigit1->isVisible());

    clock.advance(1500);
    Key(p->EditKotae, Qt::Key_Return);  // empty: still open
    Key(p->EditKotae, Qt::Key_X);
    EXPECT_TRUE(p->Run.Accepting());
    EXPECT_TRUE(p->EditKotae->text().isEmpty());
    clock.advance(500);
    Type(p->EditKotae, QString::number(q.Answer) + QStringLiteral("9"));
    Key(p->EditKotae, Qt::Key_Backspace);
    EXPECT_EQ(p->EditKotae->text(), QString::number(q.Answer));
    Grab(p, QStringLiteral("calcanzan-play"));
    Key(p->EditKotae, Qt::Key_Enter);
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
    Key(p->EditKotae, Qt::Key_Return);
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
