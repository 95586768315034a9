// The symbol-position exercise on the client, driven through its widgets; and
// from the free-training menu on the real database.
#include <QLabel>
#include <QLineEdit>

#include "ExerciseFixture.h"
#include "GlyphFit.h"
#include "client/_formmenuplay.h"
#include "client/components/Labelbutton.h"
#include "client/components/Panel.h"
#include "exercises/_formplayzukeipos.h"
#include "tests/client/screens_fixture.h"

using namespace exercisetest;
using exercises::CZukeiPosGame;

namespace {

using ZukeiPos = ExerciseTest;

int CellOf(const exercises::CZukeiPosRun& run, int symbol) {
    for (int i = 0; i < CZukeiPosGame::MaxCells; ++i)
        if (run.Game().Tag(i) == symbol) return i;
    return -1;
}

// The display time passes, then the asked symbol's cell (or another one) is touched.
void Answer(TFormPlayZukeiPos* p, bool right) {
    p->TimerWaitTimer();
    ASSERT_TRUE(p->Run.Accepting());
    const int cell = CellOf(p->Run, p->Run.Game().Asked());
    Click(p->PanelMasu[static_cast<size_t>(right ? cell : (cell + 1) % 9)]);
    EXPECT_EQ(p->TimerWait->interval(), 2000);
}

}  // namespace

TEST_F(ZukeiPos, DisplayTimeOfLevelAndSpeed) {
    const struct {
        int level, speed, ms;
    } rows[] = {{1, 1, 1300}, {1, 6, 650}, {9, 1, 5300}, {16, 1, 8800}, {16, 6, 4400}};
    auto* p = Open<TFormPlayZukeiPos>();
    for (const auto& r : rows) {
        p->StartTraining(nullptr, false);
        Click(p->LevelSelect.Button(r.level), QPoint(5, 5));
        Click(p->SpeedSelect.Button(r.speed), QPoint(5, 5));
        Click(p->LabelButtonPlayStart);
        EXPECT_EQ(p->TimerWait->interval(), r.ms) << r.level << "/" << r.speed;
        p->Run.Stop();
    }
}

TEST_F(ZukeiPos, TenQuestionsSevenRightAndTheBoardNeverGrows) {
    auto* p = Open<TFormPlayZukeiPos>();
    p->StartTraining(nullptr, false);
    Click(p->LevelSelect.Button(5), QPoint(5, 5));
    Grab(p, QStringLiteral("zukeipos-input"));
    Click(p->LabelButtonPlayStart);
    EXPECT_EQ(p->PanelWaku->width(), (160 + 2) * 3 + 2);
    for (int q = 0; q < 10; ++q) {
        ASSERT_EQ(p->Page, PAGE_PLAY);
        EXPECT_EQ(p->PanelMondaiNo->Caption(), QStringLiteral("第%1問").arg(q + 1));
        int filled = 0;
        for (int i = 0; i < 9; ++i) filled += p->Run.Game().Tag(i) != 0;
        EXPECT_EQ(filled, 5);
        if (q == 0) {
            Grab(p, QStringLiteral("zukeipos-play"));
            Click(p->PanelMasu[0]);  // too early: nothing
            EXPECT_FALSE(p->LabelHantei->isVisible());
        }
        Answer(p, q < 7);
        if (q == 0) Grab(p, QStringLiteral("zukeipos-verdict"));
        Click(p->PanelMasu[0]);  // after the verdict: nothing
        p->TimerWaitTimer();
        if (p->TimerMondaiWait->isActive()) p->TimerMondaiWaitTimer();
    }
    ASSERT_EQ(p->Page, PAGE_OUTPUT);
    EXPECT_EQ(p->PanelOutTensuu->Caption(), QStringLiteral("70点"));
    Grab(p, QStringLiteral("zukeipos-result"));
    Click(p->LabelButtonNextActionRetry);
    EXPECT_EQ(p->PanelWaku->width(), (160 + 2) * 3 + 2);
}

TEST_F(ZukeiPos, LevelTenHasAFourByFourBoardWithTenSymbols) {
    auto* p = Open<TFormPlayZukeiPos>();
    p->StartTraining(nullptr, false);
    Click(p->LevelSelect.Button(10), QPoint(5, 5));
    Click(p->LabelButtonPlayStart);
    int filled = 0;
    for (int i = 0; i < 16; ++i) {
        EXPECT_TRUE(p->PanelMasu[static_cast<size_t>(i)]->isVisible());
        filled += p->Run.Game().Tag(i) != 0;
    }
    EXPECT_EQ(filled, 10);
    EXPECT_EQ(p->PanelWaku->width(), (120 + 2) * 4 + 2);
    Grab(p, QStringLiteral("zukeipos-level10"));
}

TEST_F(ZukeiPos, TheAskedSymbolIsEightyPixelsAndTheVerdictTwoHundredEachShownWhole) {
    auto* p = Open<TFormPlayZukeiPos>();
    p->StartTraining(nullptr, false);
    Click(p->LabelButtonPlayStart);
    Answer(p, true);
    Grab(p, QStringLiteral("zukeipos-sizes"));
    EXPECT_EQ(p->LabelSymbol->font().pixelSize(), 80);
    EXPECT_EQ(p->LabelHantei->font().pixelSize(), 200);
    for (const QString& symbol :
         QStringLiteral("☆△◎◇□○※＃〒％￥♪≡∑Ω▽").split(QString(), Qt::SkipEmptyParts)) {
        p->LabelSymbol->setText(symbol);
        EXPECT_TRUE(ShowsWhole(p->LabelSymbol, symbol)) << symbol.toStdString();
    }
    for (const QString& mark : {QStringLiteral("○"), QStringLiteral("×")}) {
        p->LabelHantei->setText(mark);
        EXPECT_TRUE(ShowsWhole(p->LabelHantei, mark)) << mark.toStdString();
    }
}

TEST(ZukeiPosMenus, FreeTrainingSavesItsHistoryRow) {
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
    session.ClickButton(QStringLiteral("LabelButtonMenu2"));  // 出現場所を覚える
    TFormPlayZukeiPos* p = nullptr;
    for (auto* f : session.Main()->findChildren<TFormPlayZukeiPos*>())
        if (f->isVisible()) p = f;
    ASSERT_NE(p, nullptr);
    session.ClickButton(QStringLiteral("LabelButtonPlayStart"));
    for (int q = 0; q < 10; ++q) {
        Answer(p, q < 7);
        p->TimerWaitTimer();
        if (p->TimerMondaiWait->isActive()) p->TimerMondaiWaitTimer();
    }
    ASSERT_EQ(p->Page, PAGE_OUTPUT);
    EXPECT_EQ(session.Scalar("SELECT TrainingID || ',' || Level || ',' || Speed || ',' || Count "
                             "|| ',' || ResultMark || ',' || ResultAnswer FROM "
                             "tbl_TrainingHistory WHERE UserID = 2"),
              "8,1,1,10,70,7");
}
