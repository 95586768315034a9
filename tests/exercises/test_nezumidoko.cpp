// The card shuffle on the client, driven through its widgets with the
// animation's one-shot timers held by the test; and from the menus on the
// real database.
#include <QLabel>
#include <QLineEdit>

#include "ExerciseFixture.h"
#include "GlyphFit.h"
#include "client/_formmenuplay.h"
#include "client/components/Image.h"
#include "client/components/Labelbutton.h"
#include "client/components/Panel.h"
#include "client/components/_frame10select.h"
#include "exercises/_formgroupplay.h"
#include "exercises/_formplaynezumidoko.h"
#include "platform/OneShotTimer.h"
#include "tests/client/screens_fixture.h"

using namespace exercisetest;
using exercises::CNezumiDokoGame;

namespace {

// Fires the held animation steps until the screen waits for an answer or
// leaves the play page.
void Animate(platform::ScopedManualOneShots& timers, int limit = 100000) {
    for (int i = 0; i < limit && !timers.pending().empty(); ++i) {
        timers.fireNext();
        QCoreApplication::sendPostedEvents();
    }
}

int CardOf(const exercises::CNezumiDokoRun& run, int animal) {
    for (int i = 0; i < 4; ++i)
        if (run.Game().CardAt(i).Content == animal) return i;
    return -1;
}

// Answers the open question: right, or (wrong) the mouse on a card without it.
void Answer(TFormPlayNezumiDoko* p, bool right, bool byKeys = false) {
    ASSERT_TRUE(p->Run.Game().AwaitingAnswer());
    p->TimerWaitTimer();  // the prompt
    const int mouse = CardOf(p->Run, 1);
    int pick = mouse;
    if (!right)
        while (pick == mouse || pick == CardOf(p->Run, 2)) pick = (pick + 1) % 4;
    if (byKeys)
        Key(p, static_cast<Qt::Key>(Qt::Key_1 + pick));
    else
        Click(p->ImageCard[static_cast<size_t>(pick)]);
    if (p->Run.Game().Kind() == 2) {
        EXPECT_EQ(p->TimerWait->interval(), 250);
        p->TimerWaitTimer();
        EXPECT_EQ(p->LabelComment2->text(),
                  QStringLiteral("「ねこ」のいるカードを選択してください"));
        Click(p->PanelAnserNo[static_cast<size_t>(CardOf(p->Run, 2))]);
    }
}

using NezumiDoko = ExerciseTest;

}  // namespace

TEST_F(NezumiDoko, MouseAndCatTenQuestionsSevenRightScoreSeventy) {
    platform::ScopedManualOneShots timers;
    auto* p = Open<TFormPlayNezumiDoko>();
    p->StartTraining(nullptr, false);
    ASSERT_EQ(p->Page, PAGE_INPUT);
    Click(p->LabelButtonKind2, QPoint(5, 5));
    Click(p->FrameLevelSelect->Select.Button(10), QPoint(5, 5));
    Grab(p, QStringLiteral("nezumidoko-input"));
    Click(p->LabelButtonPlayStart);
    ASSERT_EQ(p->Page, PAGE_PLAY);
    EXPECT_EQ(p->PanelMondaiNo->Caption(), QStringLiteral("第1問"));
    EXPECT_EQ(p->LabelComment->text(),
              QStringLiteral("「ねずみ」と「ねこ」のカード位置を覚えてください。"));
    for (int q = 0; q < 10; ++q) {
        if (q == 0) {
            Animate(timers, 30);  // the animals glide onto their cards
            Grab(p, QStringLiteral("nezumidoko-play-start"));
            Animate(timers, 150);
            Grab(p, QStringLiteral("nezumidoko-play-shuffle"));
            Click(p->ImageCard[0]);  // moving: nothing
            Key(p, Qt::Key_1);
            EXPECT_EQ(p->Run.Game().CardAt(0).Answer, 0);
        }
        Animate(timers);
        ASSERT_EQ(p->Page, PAGE_PLAY);
        ASSERT_TRUE(p->PanelAnserNo[0]->isVisible());
        Key(p, Qt::Key_5);  // no card: nothing
        if (q == 0) {
            p->TimerWaitTimer();
            Grab(p, QStringLiteral("nezumidoko-play-prompt"));
        }
        Answer(p, q < 7, q == 3);
        Animate(timers, 29);  // turned face up, the verdict
        EXPECT_EQ(p->LabelHantei->text(), q < 7 ? QStringLiteral("○") : QStringLiteral("×"));
        if (q == 7) Grab(p, QStringLiteral("nezumidoko-play-verdict"));
        Animate(timers);
        if (q < 9) {
            ASSERT_TRUE(p->TimerMondaiWait->isActive()) << q << " page " << p->Page;
            p->TimerMondaiWaitTimer();
            EXPECT_EQ(p->PanelMondaiNo->Caption(), QStringLiteral("第%1問").arg(q + 2));
        }
    }
    ASSERT_EQ(p->Page, PAGE_OUTPUT);
    EXPECT_EQ(p->GetResult().ResultAnswer, 7);
    EXPECT_EQ(p->PanelOutTensuu->Caption(), QStringLiteral("70点"));
    EXPECT_FALSE(p->PanelOutTime->isVisible());
    EXPECT_EQ(platform::PendingOneShots(), 0);
    Grab(p, QStringLiteral("nezumidoko-result"));
}

TEST_F(NezumiDoko, TheAskedAnimalStaysOnScreenUntilTheNextQuestion) {
    platform::ScopedManualOneShots timers;
    auto* p = Open<TFormPlayNezumiDoko>();
    p->StartTraining(nullptr, false);
    Click(p->LabelButtonKind2, QPoint(5, 5));
    Click(p->LabelButtonPlayStart);
    Animate(timers);
    Answer(p, true);  // the cat's card is the last choice
    const QString asked = QStringLiteral("「ねこ」のいるカードを選択してください");
    Animate(timers, 29);  // turned face up: the verdict
    ASSERT_TRUE(p->LabelHantei->isVisible());
    EXPECT_TRUE(p->ImageCharMoji->isVisible());
    EXPECT_TRUE(p->LabelComment2->isVisible());
    EXPECT_EQ(p->LabelComment2->text(), asked);
    Grab(p, QStringLiteral("nezumidoko-verdict-asked"));
    // The verdict is a 160-pixel mark in its 160 x 160 label, whole.
    EXPECT_EQ(p->LabelHantei->font().pixelSize(), 160);
    EXPECT_EQ(p->LabelHantei->size(), QSize(160, 160));
    EXPECT_TRUE(ShowsWhole(p->LabelHantei, QStringLiteral("○")));
    Animate(timers);  // the verdict's 2 s
    ASSERT_TRUE(p->TimerMondaiWait->isActive());
    p->TimerMondaiWaitTimer();
    EXPECT_EQ(p->PanelMondaiNo->Caption(), QStringLiteral("第2問"));
    EXPECT_FALSE(p->ImageCharMoji->isVisible());
    EXPECT_FALSE(p->LabelComment2->isVisible());
}

TEST_F(NezumiDoko, ResizeKeepsTheQuestionAndALateStepNeverRestartsTheAnimation) {
    platform::ScopedManualOneShots timers;
    auto* p = Open<TFormPlayNezumiDoko>();
    p->StartTraining(nullptr, false);
    Click(p->LabelButtonPlayStart);
    Animate(timers, 60);  // in the shuffle
    ASSERT_EQ(p->Run.Game().Phase(), 4);
    const int mouse = CardOf(p->Run, 1);
    // One and a half times the design size, in a window as large, where a person can press it.
    p->window()->resize(1386, 942);
    p->resize(1386, 942);
    Settle();
    EXPECT_EQ(p->Run.Game().CardAt(1).Home, QRect(879, 216, 240, 165));
    EXPECT_EQ(CardOf(p->Run, 1), mouse);
    Animate(timers);
    EXPECT_EQ(p->ImageCard[1]->geometry(), QRect(879, 216, 240, 165));
    Answer(p, true);
    Animate(timers);
    EXPECT_EQ(p->Result.ResultAnswer, 1);
    Grab(p, QStringLiteral("nezumidoko-resized"));

    // The next question's step is posted when the result page is shown.
    p->TimerMondaiWaitTimer();
    Animate(timers, 40);
    const int step = p->Run.Game().PhaseStep();
    ASSERT_TRUE(timers.fireNext());
    p->ShowResult(true);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(p->Page, PAGE_OUTPUT);
    EXPECT_EQ(p->Run.Game().PhaseStep(), step);
    EXPECT_EQ(platform::PendingOneShots(), 0);
}

TEST_F(NezumiDoko, MenuItemPlaysItsLoopsAndSavesCountTimesLoop) {
    platform::ScopedManualOneShots timers;
    auto* p = Open<TFormPlayNezumiDoko>();
    PlayConditions c = Conditions(7, 3, 12, 0, 2);  // kind and level above their ranges
    c.Loop = 2;
    p->StartTraining(&c, true);
    Click(p->LabelButtonExplainNext);
    EXPECT_EQ(p->LabelDispLevel[0]->text(), QStringLiteral("ねずみ・ねこ"));
    Click(p->LabelButtonPlayStart2);
    EXPECT_EQ(p->Run.Level(), 10);
    EXPECT_EQ(p->Run.Kind(), 2);
    for (int q = 0; q < 4; ++q) {
        ASSERT_EQ(p->Page, PAGE_PLAY) << q;
        EXPECT_EQ(p->PanelMondaiNo->Caption(), QStringLiteral("第%1問").arg(q + 1));
        Animate(timers);
        Answer(p, q != 2);
        Animate(timers);
        if (p->TimerMondaiWait->isActive()) p->TimerMondaiWaitTimer();
    }
    ASSERT_EQ(p->Page, PAGE_OUTPUT);
    EXPECT_EQ(p->GetResult().Conditions.Count, 4);
    EXPECT_EQ(p->GetResult().ResultAnswer, 3);
    EXPECT_EQ(p->PanelOutTensuu->Caption(), QStringLiteral("75点"));
}

// --- from the menus, on the real database ------------------------------------

namespace {

class NezumiDokoMenus : public ::testing::Test {
protected:
    void SetUp() override {
        if (!solvane::test::PgConfigured()) {
            solvane::test::SkipOrFailWithoutPg();
            return;
        }
        session = std::make_unique<screenstest::ClientSession>(screenstest::Mode::Server);
        client::LastMenuPage = 0;
        session->AddPatient(2, "p1", "pw1234", "山田", "花子", "ヤマダ");
    }
    void TearDown() override { session.reset(); }

    void Login() { session->LogInManually(QStringLiteral("p1"), QStringLiteral("pw1234")); }

    TFormPlayNezumiDoko* Screen() const {
        for (auto* f : session->Main()->findChildren<TFormPlayNezumiDoko*>())
            if (f->isVisible()) return f;
        return nullptr;
    }

    void Play(TFormPlayNezumiDoko* p, int questions, int right) {
        for (int q = 0; q < questions; ++q) {
            Animate(timers);
            Answer(p, q < right);
            Animate(timers);
            if (p->TimerMondaiWait->isActive()) p->TimerMondaiWaitTimer();
        }
    }

    platform::ScopedManualOneShots timers;
    platform::ScopedMessageBoxRecorder boxes;
    std::unique_ptr<screenstest::ClientSession> session;
};

}  // namespace

TEST_F(NezumiDokoMenus, FreeTrainingAndMenuItemSaveTheirHistoryRows) {
    if (!session) return;
    // A recommended menu with one item of five questions played twice, read at the login.
    ASSERT_TRUE(session->Exec(
        "INSERT INTO mst_TrainingGroup (TrainingGroupID, SortNo, Name, Name2, Note, "
        "TrainingAttribute, Used, Deleted) VALUES (10, 10, 'おすすめ', '', '', 1, true, false); "
        "INSERT INTO mst_TrainingGroupDetail (TrainingGroupID, DetailNo, TrainingID, Kind1, "
        "Kind2, Level, Speed, Count, LoopCondition, Loop, LevelupLevel, LevelupSpeed) VALUES "
        "(10, 1, 7, 2, 0, 3, 0, 5, 0, 2, 1, 0)"));
    session->Start();
    Login();
    session->ClickButton(QStringLiteral("LabelButtonMenuFree"));
    session->ClickButton(QStringLiteral("LabelButtonPage2"));  // 記憶
    session->ClickButton(QStringLiteral("LabelButtonMenu1"));  // ねずみはどこ
    TFormPlayNezumiDoko* p = Screen();
    ASSERT_NE(p, nullptr);
    session->ClickButton(QStringLiteral("LabelButtonPlayStart"));
    Play(p, 10, 7);
    ASSERT_EQ(p->Page, PAGE_OUTPUT);
    EXPECT_EQ(session->Scalar("SELECT TrainingID || ',' || Kind1 || ',' || Level || ',' || Count "
                              "|| ',' || ResultMark || ',' || ResultAnswer FROM "
                              "tbl_TrainingHistory WHERE UserID = 2"),
              "7,1,1,10,70,7");
    session->FunctionButton(true);
    session->FunctionButton();

    session->ClickButton(QStringLiteral("LabelButtonMenuRecommend"));
    session->ClickButton(QStringLiteral("LabelButtonMenu1"));
    session->ClickButton(QStringLiteral("LabelButtonNext"));
    p = Screen();
    ASSERT_NE(p, nullptr);
    session->ClickButton(QStringLiteral("LabelButtonExplainNext"));
    session->ClickButton(QStringLiteral("LabelButtonPlayStart2"));
    Play(p, 10, 8);
    ASSERT_EQ(p->Page, PAGE_OUTPUT);
    EXPECT_EQ(session->Scalar("SELECT TrainingID || ',' || Kind1 || ',' || Level || ',' || Count "
                              "|| ',' || ResultMark || ',' || ResultAnswer FROM "
                              "tbl_TrainingHistory WHERE UserID = 2 AND Kind1 = 2"),
              "7,2,4,10,80,8");
}
