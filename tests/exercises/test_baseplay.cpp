// The training run of the client's play base, the menu run, and Click 1-2-3 as a screen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QMouseEvent>
#include <QTreeWidget>

#include "client/Dbforminfo.h"
#include "client/Dbmain.h"
#include "client/Playparamgroup.h"
#include "client/components/Labelbutton.h"
#include "client/components/Levelimage.h"
#include "client/components/Panel.h"
#include "client/components/_frameranking.h"
#include "exercises/Registercounting.h"
#include "exercises/Registerexercises.h"
#include "exercises/_formbaseplay.h"
#include "exercises/_formgroupplay.h"
#include "exercises/_formplayclick123.h"
#include "exercises/kit/Playimage.h"
#include "platform/Clock.h"
#include "tests/exercises/PersonPress.h"

using namespace client;
using exercisetest::Click;

namespace {

void Settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

// A question-by-question exercise on the MaruKazoe row (score mode 1): each
// Answer() is one question; with loops set it plays them in one go.
class TTestPlay : public TFormBasePlay {
public:
    explicit TTestPlay(QWidget* owner, bool playsLoops = false)
        : TFormBasePlay(owner), playsLoops_(playsLoops) {
        SetCaption(QStringLiteral("test"));
        SetTraining("MaruKazoe");
    }
    void Answer(bool correct) {
        if (!Playing) return;
        if (correct)
            ++Result.ResultAnswer;
        else
            ++Result.ResultNotAnswer;
        ++Progress;
        if (Progress < Conditions.Count) {
            StartQuestionWait();
            return;
        }
        if (playsLoops_ && NextLoop()) {
            LevelsPlayed.push_back(Conditions.Level);
            StartPlay();
            return;
        }
        ShowResult(false);
    }
    int Begun = 0, Finished = 0, Questions = 0;
    std::vector<int> LevelsPlayed;

protected:
    void BeginPlay() override {
        ++Begun;
        Playing = true;
        if (LevelsPlayed.empty()) LevelsPlayed.push_back(Conditions.Level);
        Stopwatch.Start();
    }
    void FinishResult() override {
        ++Finished;
        Playing = false;
    }
    void NextQuestion() override { ++Questions; }

private:
    bool playsLoops_;
};

class PlayBase : public ::testing::Test {
protected:
    void SetUp() override {
        ResetTrainingConditions();
        CDBMain::Instance()->ClearPatient();
        root = new TFormBase(nullptr);
        root->resize(924, 628);
        root->show();
    }
    void TearDown() override {
        delete root;
        Settle();
        ClearScreenFactories();
    }
    static PlayConditions Item(int trainingId, int level, int count, int loop,
                               int levelupLevel = 0) {
        PlayConditions c;
        c.TrainingID = trainingId;
        c.Level = level;
        c.Speed = 1;
        c.Count = count;
        c.Loop = loop;
        c.LevelupLevel = levelupLevel;
        return c;
    }
    TFormBase* root = nullptr;
    platform::ScopedFakeClock clock{1000};
};

}  // namespace

TEST(Score, ModesAndZeroCount) {
    struct Case {
        int mode, count, answer, wrong;
        double mark;
        int wrongAfter;
    };
    const Case cases[] = {
        {1, 10, 7, 0, 70.0, 3}, {2, 3, 2, 0, 200.0 / 3, 0}, {3, 10, 3, 5, 0.0, 5},
        {3, 10, 6, 2, 40.0, 2}, {1, 0, 0, 0, 0.0, 0},       {2, 0, 0, 0, 0.0, 0},
        {3, 0, 1, 0, 0.0, 0},   {4, 10, 1, 0, 55.5, 0},
    };
    for (const Case& c : cases) {
        PlayResult r;
        r.Conditions.Count = c.count;
        r.ResultAnswer = c.answer;
        r.ResultNotAnswer = c.wrong;
        r.ResultMark = c.mode == 4 ? 55.5 : -1;
        ComputeScore(c.mode, r);
        EXPECT_DOUBLE_EQ(r.ResultMark, c.mark) << "mode " << c.mode << " count " << c.count;
        EXPECT_EQ(r.ResultNotAnswer, c.wrongAfter) << "mode " << c.mode;
    }
}

TEST_F(PlayBase, ScoreShownTruncatedAndTimeWithOneDecimal) {
    auto* p = new TTestPlay(root);
    p->show();
    PlayConditions c = Item(2, 3, 3, 0);
    p->StartTraining(&c, false);
    EXPECT_EQ(p->Page, PAGE_INPUT);
    Click(p->LabelButtonPlayStart);
    p->Answer(true);
    p->TimerMondaiWaitTimer();
    p->Answer(true);
    p->TimerMondaiWaitTimer();
    clock.advance(12345);
    p->Answer(false);
    ASSERT_EQ(p->Page, PAGE_OUTPUT);
    EXPECT_EQ(p->PanelOutTensuu->Caption(), QStringLiteral("66点"));
    EXPECT_NEAR(p->Result.ResultMark, 66.6667, 1e-3);
    EXPECT_FALSE(p->PanelOutTime->isVisible());  // MaruKazoe shows no time
    EXPECT_FALSE(p->FrameRanking->isVisible());  // nobody logged in
    EXPECT_TRUE(p->LabelButtonNextActionSelect->isVisible());
    EXPECT_FALSE(p->LabelButtonNextActionExit->isVisible());
}

TEST_F(PlayBase, QuestionWaitBlanksThePageAndNeverReachesTheResultPage) {
    auto* p = new TTestPlay(root);
    p->show();
    PlayConditions c = Item(2, 1, 2, 0);
    p->StartTraining(&c, false);
    Click(p->LabelButtonPlayStart);
    p->Answer(true);
    EXPECT_FALSE(p->PanelPagePlay->isVisible());
    EXPECT_TRUE(p->TimerMondaiWait->isActive());
    EXPECT_EQ(p->TimerMondaiWait->interval(), 250);
    p->TimerMondaiWaitTimer();
    EXPECT_TRUE(p->PanelPagePlay->isVisible());
    EXPECT_EQ(p->Questions, 1);
    p->Answer(true);
    p->TimerMondaiWaitTimer();  // a wait that ends on the result page does nothing
    EXPECT_EQ(p->Questions, 1);
    EXPECT_EQ(p->Page, PAGE_OUTPUT);
}

TEST_F(PlayBase, LevelButtonsFollowTheAxes) {
    struct Case {
        const char* key;
        int level, speed;
        bool upVisible, upEnabled, downEnabled;
    };
    const Case cases[] = {{"MaruKazoe", 10, 1, true, false, true},
                          {"MaruKazoe", 1, 1, true, true, false},
                          {"100Kazoe", 0, 3, true, false, true},  // speed axis only
                          {"OndokuAiueo", 0, 0, false, false, false}};
    for (const Case& c : cases) {
        auto* p = new TTestPlay(root);
        p->show();
        p->show();
        p->SetTraining(c.key);
        p->Conditions.Level = c.level;
        p->Conditions.Speed = c.speed;
        p->Conditions.Count = 1;
        p->StartTraining(nullptr, false);
        Click(p->LabelButtonPlayStart);
        p->Answer(true);
        ASSERT_EQ(p->Page, PAGE_OUTPUT) << c.key;
        EXPECT_EQ(p->LabelButtonNextActionUp->isVisible(), c.upVisible) << c.key;
        if (c.upVisible) {
            EXPECT_EQ(p->LabelButtonNextActionUp->isEnabled(), c.upEnabled) << c.key;
        }
        EXPECT_TRUE(p->LabelButtonNextActionDown->isVisible()) << c.key;
        EXPECT_EQ(p->LabelButtonNextActionDown->isEnabled(), c.downEnabled) << c.key;
        delete p;
    }
}

TEST_F(PlayBase, LoopCountOnlyForAnExerciseThatPlaysLoops) {
    // A perfect single pass of an item with Loop 3 is 100 points, and a retry starts from Count 10.
    auto* single = new TTestPlay(root);
    single->show();
    PlayConditions c = Item(2, 9, 10, 3, 1);
    single->StartTraining(&c, true);
    Click(single->LabelButtonExplainNext);
    Click(single->LabelButtonPlayStart2);
    for (int i = 0; i < 10; ++i) single->Answer(true);
    ASSERT_EQ(single->Page, PAGE_OUTPUT);
    EXPECT_EQ(single->PanelOutTensuu->Caption(), QStringLiteral("100点"));
    EXPECT_EQ(single->Result.Conditions.Count, 10);
    Click(single->LabelButtonNextActionRetry);
    for (int i = 0; i < 10; ++i) single->Answer(true);
    EXPECT_EQ(single->PanelOutTensuu->Caption(), QStringLiteral("100点"));
    EXPECT_EQ(single->Conditions.Count, 10);
    delete single;

    // One that loops in one go covers 3 x Count at levels 9, 10, 10 and records that total.
    auto* looped = new TTestPlay(root, true);
    looped->show();
    looped->StartTraining(&c, true);
    Click(looped->LabelButtonExplainNext);
    Click(looped->LabelButtonPlayStart2);
    for (int i = 0; i < 30 && looped->Page != PAGE_OUTPUT; ++i) looped->Answer(i % 2 == 0);
    ASSERT_EQ(looped->Page, PAGE_OUTPUT);
    EXPECT_EQ(looped->LevelsPlayed, (std::vector<int>{9, 10, 10}));
    EXPECT_EQ(looped->Result.Conditions.Count, 30);
    EXPECT_EQ(looped->Result.ResultAnswer, 15);
    EXPECT_EQ(looped->PanelOutTensuu->Caption(), QStringLiteral("50点"));
    EXPECT_EQ(looped->Conditions.Count, 10);  // a retry starts again from the item's Count
}

TEST_F(PlayBase, ShowingTheSavedResultEndsTheAbandonedPass) {
    auto* p = new TTestPlay(root);
    p->show();
    PlayConditions c = Item(2, 2, 2, 1);
    p->StartTraining(&c, true);
    Click(p->LabelButtonExplainNext);
    Click(p->LabelButtonPlayStart2);
    p->Answer(true);
    p->TimerMondaiWaitTimer();
    clock.advance(4000);
    p->Answer(false);
    ASSERT_EQ(p->Finished, 1);
    const QString score = p->PanelOutTensuu->Caption();
    Click(p->LabelButtonNextActionRetry);
    p->Answer(true);      // a question of the new pass is waiting...
    p->ShowResult(true);  // ..."結果へ"
    EXPECT_EQ(p->Page, PAGE_OUTPUT);
    EXPECT_EQ(p->PanelOutTensuu->Caption(), score);
    EXPECT_FALSE(p->Playing);
    EXPECT_FALSE(p->TimerMondaiWait->isActive());
    p->Answer(true);       // a late touch
    p->ShowResult(false);  // a late end of the old pass
    EXPECT_EQ(p->Finished, 1);
    EXPECT_EQ(p->PanelOutTensuu->Caption(), score);
}

TEST_F(PlayBase, Click123WrongTouchChangesNothingAndLevelTenHasFiftyCircles) {
    auto* p = new TFormPlayClick123(root);
    p->show();
    PlayConditions c = Item(1, 1, 0, 0);
    p->StartTraining(&c, false);
    Click(p->LabelButtonPlayStart);
    const auto& circles = p->Game().Circles;
    ASSERT_EQ(circles.size(), 5u);
    const QImage before = p->ImagePlay->Picture();
    Click(p->ImagePlay,
          QPoint(circles[2].Left + circles[2].Radius, circles[2].Top + circles[2].Radius));
    EXPECT_EQ(p->Game().Progress, 0);
    EXPECT_EQ(p->ImagePlay->Picture(), before);
    // The edge of the due circle, exactly at its radius, is a hit.
    Click(p->ImagePlay,
          QPoint(circles[0].Left + 2 * circles[0].Radius, circles[0].Top + circles[0].Radius));
    EXPECT_EQ(p->Game().Progress, 1);
    EXPECT_EQ(p->Progress, 1);

    p->Conditions.Level = 10;
    p->StartPlay();
    EXPECT_EQ(p->Game().Count(), 50);
    EXPECT_EQ(p->Conditions.Count, 50);
    for (const auto& k : p->Game().Circles) {
        EXPECT_GE(k.Diameter(), 40);
        EXPECT_LE(k.Diameter(), 100);
    }
    delete p;
    // The screen stored its last conditions for the next free run of this login.
    EXPECT_EQ(FindTrainingByKey("Click123")->Current.Level, 10);
    EXPECT_EQ(FindTrainingByKey("Click123")->Current.Count, 10);
}

TEST_F(PlayBase, MenuRunRestartsBeforeResultAndEmptyMenuEndsAtOnce) {
    RegisterExerciseScreens();
    RegisterScreen(QStringLiteral("PlayMaruKazoe"), [](QWidget* o) { return new TTestPlay(o); });
    CPlayParamGroup empty(1, 1, "空", "", "");
    auto* run0 = new TFormGroupPlay(root, &empty);
    run0->show();
    Click(run0->LabelButtonNext);
    EXPECT_TRUE(run0->PanelPageOutput->isVisible());
    EXPECT_EQ(run0->ListViewOutput->topLevelItemCount(), 0);
    delete run0;

    CPlayParamGroup g(2, 1, "二つ", "", "");
    g.AddItem(Item(2, 1, 1, 1));
    g.AddItem(Item(1, 1, 0, 1));
    auto* run = new TFormGroupPlay(root, &g);
    run->show();
    Click(run->LabelButtonNext);
    auto* first = dynamic_cast<TTestPlay*>(run->CurrentPlay());
    ASSERT_NE(first, nullptr);
    Click(first->LabelButtonExplainNext);
    Click(first->LabelButtonPlayStart2);
    run->Command(
        CMD_RETRY_OR_RESULT);  // やり直し before any result: a new screen, explanation page
    auto* again = dynamic_cast<TTestPlay*>(run->CurrentPlay());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->Page, PAGE_EXPLAIN);
    Click(again->LabelButtonExplainNext);
    Click(again->LabelButtonPlayStart2);
    again->Answer(true);
    Click(again->LabelButtonNextActionExit);
    Settle();
    ASSERT_EQ(run->CurrentIndex(), 1);
    ASSERT_NE(qobject_cast<TFormPlayClick123*>(run->CurrentPlay()), nullptr);
    run->Command(CMD_ABORT);
    Settle();
    EXPECT_EQ(run->ListViewOutput->topLevelItemCount(), 1);
    EXPECT_EQ(run->ListViewOutput->topLevelItem(0)->text(2), QStringLiteral("100"));
    EXPECT_EQ(run->ListViewOutput->topLevelItem(0)->text(3), QStringLiteral("---"));
}

TEST_F(PlayBase, Click123MenuLevelOutsideOneToTenPlaysTheNearestAndFinishes) {
    struct Case {
        int level, played, circles;
    };
    const Case cases[] = {{0, 1, 5}, {-1, 1, 5}, {11, 10, 50}, {5000, 10, 50}};
    for (const Case& c : cases) {
        auto* p = new TFormPlayClick123(root);
        p->show();
        PlayConditions item = Item(1, c.level, 0, 0);
        p->StartTraining(&item, true);  // as a training menu runs its item
        Click(p->LabelButtonExplainNext);
        EXPECT_EQ(p->Conditions.Level, c.played) << c.level;  // the level page shows it
        Click(p->LabelButtonPlayStart2);
        ASSERT_EQ(p->Page, PAGE_PLAY) << c.level;
        const auto circles = p->Game().Circles;
        ASSERT_EQ(static_cast<int>(circles.size()), c.circles) << c.level;
        for (const auto& k : circles)
            Click(p->ImagePlay, QPoint(k.Left + k.Radius, k.Top + k.Radius));
        EXPECT_EQ(p->Page, PAGE_OUTPUT) << c.level;
        delete p;
    }
}

// The explanation page shows what the exercise looks like; a resource path that
// names nothing would leave the "画面例" frame empty without any other sign.
TEST_F(PlayBase, EveryExerciseScreenHasItsExplanationPicture) {
    RegisterExerciseScreens();
    RegisterCountingScreens();
    int plays = 0;
    for (const ScreenRegistryRow& row : ScreenRegistry) {
        TFormBase* s = CreateScreen(root, QString::fromLatin1(row.Name));
        auto* play = qobject_cast<TFormBasePlay*>(s);
        if (play) {
            ++plays;
            EXPECT_FALSE(play->ImageExplainScreen->Picture().isNull()) << row.Name;
        }
        delete s;
    }
    EXPECT_GE(plays, 18);
}

// Every text the level page ("下記の条件で開始します。") can show for any training,
// at every kind, level and speed, fits whole in its label at the label's font,
// and the label stays in its panel and clear of the gauge.
TEST_F(PlayBase, EveryConditionTextFitsItsLabelWhole) {
    RegisterExerciseScreens();
    RegisterCountingScreens();
    int rows = 0;
    for (const TrainingDefinition& t : TrainingCatalogue) {
        const QString name = QStringLiteral("Play") + QString::fromLatin1(t.Key);
        auto* play = qobject_cast<TFormBasePlay*>(CreateScreen(root, name));
        if (!play) continue;
        play->setGeometry(0, 0, 924, 628);
        play->show();
        // The conditions page's own choices, captioned once.
        play->StartTraining(nullptr, false);
        if (play->Page == PAGE_INPUT) {
            for (TLabelButton* b : play->PanelPageInput->findChildren<TLabelButton*>()) {
                if (!b->isVisibleTo(play) || b->Caption().isEmpty()) continue;
                EXPECT_LE(QFontMetrics(b->font()).horizontalAdvance(b->Caption()), b->width())
                    << t.Key << " " << b->Caption().toStdString();
            }
        }
        const int most = std::max({t.Kind1Count, t.Kind2Count, t.LevelMax, t.SpeedMax});
        for (int v = 1; v <= most; ++v) {
            PlayConditions c;
            CopyConditions(t.Default, c);
            c.TrainingID = t.TrainingID;
            c.Loop = 1;
            if (v <= t.Kind1Count) c.Kind1 = v;
            if (v <= t.Kind2Count) c.Kind2 = v;
            if (v <= t.LevelMax) c.Level = v;
            if (v <= t.SpeedMax) c.Speed = v;
            play->StartTraining(&c, true);
            Click(play->LabelButtonExplainNext, play->LabelButtonExplainNext->rect().center());
            if (play->Page != PAGE_LEVEL) break;  // the reading screens go to their list
            for (int i = 0; i < 4; ++i) {
                if (play->PanelDispLevel[i]->isHidden()) continue;
                QLabel* label = play->LabelDispLevel[i];
                const QString text = label->text();
                const int advance = QFontMetrics(label->font()).horizontalAdvance(text);
                EXPECT_LE(advance, label->width())
                    << t.Key << " " << v << " " << text.toStdString();
                EXPECT_TRUE(play->PanelDispLevel[i]->rect().contains(label->geometry()))
                    << t.Key << " " << text.toStdString();
                if (!play->LevelImage[i]->isHidden()) {
                    EXPECT_FALSE(label->geometry().intersects(play->LevelImage[i]->geometry()))
                        << t.Key << " " << text.toStdString();
                }
                EXPECT_GE(label->font().pixelSize(), 28) << t.Key << " " << text.toStdString();
                ++rows;
            }
            const QString dir = qEnvironmentVariable("SOLVANE_PNG_DIR");
            const std::string key = t.Key;
            if (!dir.isEmpty() &&
                ((key == "KanaHiroi" && v == 2) || (key == "Calc3Taku" && v == 7))) {
                QDir().mkpath(dir);
                play->grab().save(dir + QStringLiteral("/levelpage-%1.png").arg(name));
            }
        }
        delete play;
    }
    EXPECT_GT(rows, 200);
}
