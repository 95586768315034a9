// The appearance-order exercise on the client, driven through its widgets;
// and from the free-training menu and a recommended menu on the real database.
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>

#include "ExerciseFixture.h"
#include "client/_formmenuplay.h"
#include "client/components/Image.h"
#include "client/components/Labelbutton.h"
#include "client/components/Panel.h"
#include "client/components/_frame10select.h"
#include "exercises/_formplayzukeijun.h"
#include "exercises/kit/Pagebuilders.h"
#include "tests/client/screens_fixture.h"

using namespace exercisetest;
using exercises::CZukeiJunGame;

namespace {

using ZukeiJun = ExerciseTest;

QPoint CellCentre(TFormPlayZukeiJun* p, int cell) {
    return CZukeiJunGame::CellRect(p->ImageMasu->size(), cell).center();
}

void Touch(TFormPlayZukeiJun* p, int cell) { Click(p->ImageMasu, CellCentre(p, cell)); }

// Runs the presentation on TimerWait until the answers are taken; the waits.
std::vector<int> Present(TFormPlayZukeiJun* p) {
    std::vector<int> waits;
    for (int guard = 0; guard < 100 && !p->Run.TakingAnswers(); ++guard) {
        EXPECT_TRUE(p->TimerWait->isActive());
        waits.push_back(p->TimerWait->interval());
        p->TimerWaitTimer();
    }
    return waits;
}

// Touches the shown order, or (wrong) the last position on another cell.
void AnswerAll(TFormPlayZukeiJun* p, bool right) {
    const CZukeiJunGame& g = p->Run.Game();
    for (int i = 0; i < g.Level(); ++i) {
        const bool spoil = !right && i == g.Level() - 1;
        Touch(p, spoil ? (g.Order(i) + 1) % 9 : g.Order(i));
    }
}

}  // namespace

TEST_F(ZukeiJun, TenQuestionsSevenRightScoreSeventyAndEachPositionColouredOnItsOwn) {
    auto* p = Open<TFormPlayZukeiJun>();
    p->StartTraining(nullptr, false);
    Click(p->FrameLevelSelect->Select.Button(3));
    Click(p->FrameSpeedSelect->Select.Button(2));
    EXPECT_EQ(p->FrameSpeedSelect->Select.Button(2)->Caption(), QStringLiteral("速度2"));
    Grab(p, QStringLiteral("zukeijun-input"));
    Click(p->LabelButtonPlayStart);
    ASSERT_EQ(p->Page, PAGE_PLAY);

    for (int q = 0; q < 10; ++q) {
        EXPECT_EQ(p->PanelMondaiNo->Caption(), QStringLiteral("第%1問").arg(q + 1));
        if (q == 0) {
            p->TimerWaitTimer();  // the first circle shows
            ASSERT_TRUE(p->ImageMaru->isVisible());
            EXPECT_EQ(p->ImageMaru->geometry(),
                      CZukeiJunGame::CircleRect(p->ImageMasu->size(), p->Run.Game().Order(0))
                          .translated(p->ImageMasu->pos()));
            Grab(p, QStringLiteral("zukeijun-play"));
            Touch(p, p->Run.Game().Order(0));  // ignored during the presentation
            EXPECT_EQ(p->Run.Game().Answered(), 0);
            EXPECT_EQ(p->TimerWait->interval(), 750);
            EXPECT_EQ(Present(p), std::vector<int>({750, 300, 750, 300, 750, 300}));
        } else {
            EXPECT_EQ(Present(p), std::vector<int>({500, 750, 300, 750, 300, 750, 300}));
        }
        EXPECT_EQ(p->LabelComment->text(),
                  QStringLiteral("丸の出現した順番どおりマスをクリックしてください。"));
        EXPECT_TRUE(p->PanelKotae->isVisible());
        EXPECT_TRUE(p->LabelButtonClear->isVisible());
        if (q == 0) {
            EXPECT_EQ(p->PanelAns[2]->Color(), 0xFFFFFFu);
            EXPECT_EQ(p->PanelAns[3]->Color(), 0x333333u);
            // Pressed on one cell and released on another: no answer.
            const int a = p->Run.Game().Order(0);
            ASSERT_TRUE(solvane::test::PressDown(p->ImageMasu, CellCentre(p, a)));
            EXPECT_TRUE(p->ImageMaru2->isVisible());
            ASSERT_TRUE(solvane::test::Release(p->ImageMasu, CellCentre(p, (a + 4) % 9)));
            EXPECT_FALSE(p->ImageMaru2->isVisible());
            EXPECT_EQ(p->PanelAns[0]->Caption(), QString());
            Touch(p, a);
            EXPECT_EQ(p->PanelAns[0]->Caption(), QString::number(a + 1));
            Click(p->LabelButtonClear);  // やり直し
            EXPECT_EQ(p->PanelAns[0]->Caption(), QString());
        }
        AnswerAll(p, q < 7);
        const CZukeiJunGame& g = p->Run.Game();
        EXPECT_EQ(p->LabelHantei->text(), q < 7 ? QStringLiteral("○") : QStringLiteral("×"));
        EXPECT_EQ(p->LabelComment->text(),
                  q < 7 ? QStringLiteral("○：正解です") : QStringLiteral("×：不正解です"));
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(p->PanelKai[static_cast<size_t>(i)]->Caption(),
                      QString::number(g.Order(i) + 1));
            EXPECT_EQ(p->PanelAns[static_cast<size_t>(i)]->Color(),
                      (q < 7 || i < 2) ? 0x00FFFFu : 0x0000FFu);
        }
        EXPECT_FALSE(p->LabelButtonClear->isVisible());
        ASSERT_TRUE(p->TimerWait->isActive());
        EXPECT_EQ(p->TimerWait->interval(), q < 7 ? 1000 : 2500);
        if (q == 7) Grab(p, QStringLiteral("zukeijun-verdict"));
        p->TimerWaitTimer();
        if (q < 9) {
            ASSERT_TRUE(p->TimerMondaiWait->isActive());
            p->TimerMondaiWaitTimer();
        }
    }
    ASSERT_EQ(p->Page, PAGE_OUTPUT);
    EXPECT_EQ(p->GetResult().ResultAnswer, 7);
    EXPECT_EQ(p->PanelOutTensuu->Caption(), QStringLiteral("70点"));
    Grab(p, QStringLiteral("zukeijun-result"));
}

TEST_F(ZukeiJun, EachCellNumberStandsTwoPixelsInFromTheCellsTopLeft) {
    auto* p = Open<TFormPlayZukeiJun>();
    p->StartTraining(nullptr, false);
    Click(p->LabelButtonPlayStart);
    Present(p);
    ASSERT_TRUE(p->Run.TakingAnswers());
    Grab(p, QStringLiteral("zukeijun-numbers"));
    const QImage shown = p->ImageMasu->Picture().convertToFormat(QImage::Format_RGB32);
    const int cw = shown.width() / 3, ch = shown.height() / 3;
    for (int cell = 0; cell < 9; ++cell) {
        // The number in white, ch / 4 pixels high, at the cell's top left + (2, 2).
        const QRect r((cell % 3) * cw, (cell / 3) * ch, cw, ch);
        QImage want = shown.copy(r);
        {
            QPainter painter(&want);
            painter.fillRect(QRect(2, 2, cw - 3, ch / 2), Qt::black);  // inside the white edge
            QFont f = exercises::kit::PageFont(40);
            f.setPixelSize(ch / 4);
            painter.setFont(f);
            painter.setPen(Qt::white);
            painter.drawText(QRect(2, 2, cw - 2, ch - 2), Qt::AlignLeft | Qt::AlignTop,
                             QString::number(cell + 1));
        }
        EXPECT_EQ(shown.copy(r), want) << "cell " << cell + 1;
    }
}

TEST(ZukeiJunMenus, FreeTrainingAndMenuItemSaveTheirHistoryRows) {
    SOLVANE_REQUIRE_PG_OR_SKIP();
    platform::ScopedFakeClock clock(1000);
    platform::ScopedMessageBoxRecorder boxes;
    screenstest::ClientSession session(screenstest::Mode::Server);
    client::LastMenuPage = 0;
    session.AddPatient(2, "p1", "pw1234", "山田", "花子", "ヤマダ");
    // A recommended menu with one item: level 2, speed 10, five questions, two loops.
    ASSERT_TRUE(session.Exec(
        "INSERT INTO mst_TrainingGroup (TrainingGroupID, SortNo, Name, Name2, Note, "
        "TrainingAttribute, Used, Deleted) VALUES (10, 10, 'おすすめ', '', '', 1, true, false); "
        "INSERT INTO mst_TrainingGroupDetail (TrainingGroupID, DetailNo, TrainingID, Kind1, "
        "Kind2, Level, Speed, Count, LoopCondition, Loop, LevelupLevel, LevelupSpeed) VALUES "
        "(10, 1, 9, 0, 0, 2, 10, 5, 0, 2, 1, 0)"));
    session.Start();
    session.LogInManually(QStringLiteral("p1"), QStringLiteral("pw1234"));
    session.ClickButton(QStringLiteral("LabelButtonMenuFree"));
    session.ClickButton(QStringLiteral("LabelButtonPage2"));
    session.ClickButton(QStringLiteral("LabelButtonMenu3"));  // 出現順序を覚える
    auto screen = [&session]() -> TFormPlayZukeiJun* {
        for (auto* f : session.Main()->findChildren<TFormPlayZukeiJun*>())
            if (f->isVisible()) return f;
        return nullptr;
    };
    auto play = [](TFormPlayZukeiJun* p, int questions, int right) {
        for (int q = 0; q < questions; ++q) {
            Present(p);
            AnswerAll(p, q < right);
            p->TimerWaitTimer();
            if (p->TimerMondaiWait->isActive()) p->TimerMondaiWaitTimer();
        }
    };
    TFormPlayZukeiJun* p = screen();
    ASSERT_NE(p, nullptr);
    session.ClickButton(QStringLiteral("LabelButtonPlayStart"));
    play(p, 10, 7);
    ASSERT_EQ(p->Page, PAGE_OUTPUT);
    EXPECT_EQ(session.Scalar("SELECT TrainingID || ',' || Level || ',' || Speed || ',' || Count "
                             "|| ',' || ResultMark || ',' || ResultAnswer FROM "
                             "tbl_TrainingHistory WHERE UserID = 2"),
              "9,1,1,10,70,7");
    session.FunctionButton(true);
    session.FunctionButton();

    session.ClickButton(QStringLiteral("LabelButtonMenuRecommend"));
    session.ClickButton(QStringLiteral("LabelButtonMenu1"));
    session.ClickButton(QStringLiteral("LabelButtonNext"));
    p = screen();
    ASSERT_NE(p, nullptr);
    session.ClickButton(QStringLiteral("LabelButtonExplainNext"));
    session.ClickButton(QStringLiteral("LabelButtonPlayStart2"));
    EXPECT_EQ(p->Run.Speed(), 10);
    play(p, 5, 2);  // no loops: five questions, not ten
    ASSERT_EQ(p->Page, PAGE_OUTPUT);
    EXPECT_EQ(session.Scalar("SELECT TrainingID || ',' || Level || ',' || Speed || ',' || Count "
                             "|| ',' || ResultMark || ',' || ResultAnswer FROM "
                             "tbl_TrainingHistory WHERE UserID = 2 AND Count = 5"),
              "9,2,10,5,40,2");
}
