// The next-figure exercise on the client, driven through its widgets; and
// from the free-training menu and a recommended menu on the real database.
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include "ExerciseFixture.h"
#include "client/_formmenuplay.h"
#include "client/components/Image.h"
#include "client/components/Labelbutton.h"
#include "client/components/Panel.h"
#include "exercises/_formplayzukeinext.h"
#include "exercises/core/FigurePaint.h"
#include "tests/client/screens_fixture.h"

using namespace exercisetest;
using exercises::CZukeiNextBase;

namespace {

using ZukeiNext = ExerciseTest;

QImage Pixels(client::TImage* image) {
    return image->Canvas().convertToFormat(QImage::Format_ARGB32);
}

// Answers the open question: right by a click, or the next slot by its key.
void Answer(TFormPlayZukeiNext* p, bool right) {
    const int answer = p->Run.Generator()->AnswerSlot;
    ASSERT_TRUE(p->Run.Accepting());
    if (right)
        Click(p->ImageAns[static_cast<size_t>(answer)]);
    else
        Key(p, static_cast<Qt::Key>(Qt::Key_1 + (answer + 1) % 5));
    ASSERT_FALSE(p->Run.Accepting());
}

}  // namespace

TEST_F(ZukeiNext, TenQuestionsSevenRightScoreSeventyAndTheWaitsAfterEachAnswer) {
    // 1, 2, 3, ...: the first question of level 3 has sector 1 as its answer.
    CRandomGenerator::SetSource([k = 1](int n) mutable { return n > 0 ? k++ % n : 0; });
    auto* p = Open<TFormPlayZukeiNext>();
    p->StartTraining(nullptr, false);
    Click(p->LevelSelect.Button(3));
    Grab(p, QStringLiteral("zukeinext-input"));
    Click(p->LabelButtonPlayStart);
    ASSERT_EQ(p->Page, PAGE_PLAY);
    EXPECT_EQ(p->Run.Level(), 3);

    // The row shows sectors 4, 5 and 0 before the answer 1.
    auto sectors = exercises::MakeZukeiNextGenerator(3);
    sectors->Candidates = {4, 5, 0, 1, 2};
    for (int k = 0; k < 3; ++k) {
        const QImage want = sectors->RenderCandidate(160, exercises::Bgr(p->PageColor), k);
        EXPECT_EQ(Pixels(p->ImageMondai[static_cast<size_t>(k)]),
                  want.convertToFormat(QImage::Format_ARGB32))
            << k;
    }
    Grab(p, QStringLiteral("zukeinext-play"));

    for (int q = 0; q < 10; ++q) {
        EXPECT_EQ(p->PanelMondaiNo->Caption(), QStringLiteral("第%1問").arg(q + 1));
        if (q == 0) {
            for (Qt::Key k : {Qt::Key_0, Qt::Key_6, Qt::Key_Space, Qt::Key_A}) Key(p, k);
            EXPECT_TRUE(p->Run.Accepting()) << "only 1-5 answer";
        }
        clock.advance(1000);
        const int answer = p->Run.Generator()->AnswerSlot;
        Answer(p, q < 7);
        clock.advance(3000);  // the verdict is not counted
        EXPECT_EQ(p->LabelHantei->text(), q < 7 ? QStringLiteral("○") : QStringLiteral("×"));
        EXPECT_EQ(p->LabelNGComment->text(),
                  q < 7 ? QStringLiteral("正解です")
                        : QStringLiteral("正解は %1 でした。").arg(answer + 1));
        ASSERT_TRUE(p->TimerWait->isActive());
        EXPECT_EQ(p->TimerWait->interval(), q < 7 ? 2000 : 5000);
        if (q == 7) Grab(p, QStringLiteral("zukeinext-verdict"));
        if (q < 9) {
            EXPECT_TRUE(p->LabelButtonNext->isVisible());
            if (q % 2 == 0)
                p->TimerWaitTimer();
            else
                Key(p, Qt::Key_Space);
            ASSERT_TRUE(p->TimerMondaiWait->isActive());
            p->TimerMondaiWaitTimer();
        }
    }
    // The last question waits for "結果を見る".
    EXPECT_TRUE(p->LabelButtonKekka->isVisible());
    p->TimerWaitTimer();
    EXPECT_EQ(p->Page, PAGE_PLAY);
    Click(p->LabelButtonKekka);
    ASSERT_EQ(p->Page, PAGE_OUTPUT);
    EXPECT_EQ(p->GetResult().ResultAnswer, 7);
    EXPECT_EQ(p->PanelOutTensuu->Caption(), QStringLiteral("70点"));
    EXPECT_EQ(p->GetResult().ResultTime, 10000);
    Grab(p, QStringLiteral("zukeinext-result"));
}

TEST(ZukeiNextMenus, FreeTrainingAndMenuItemSaveTheirHistoryRows) {
    SOLVANE_REQUIRE_PG_OR_SKIP();
    platform::ScopedFakeClock clock(1000);
    platform::ScopedMessageBoxRecorder boxes;
    screenstest::ClientSession session(screenstest::Mode::Server);
    client::LastMenuPage = 0;
    session.AddPatient(2, "p1", "pw1234", "山田", "花子", "ヤマダ");
    // A recommended menu with one item: level 8, five questions, two loops.
    ASSERT_TRUE(session.Exec(
        "INSERT INTO mst_TrainingGroup (TrainingGroupID, SortNo, Name, Name2, Note, "
        "TrainingAttribute, Used, Deleted) VALUES (10, 10, 'おすすめ', '', '', 1, true, false); "
        "INSERT INTO mst_TrainingGroupDetail (TrainingGroupID, DetailNo, TrainingID, Kind1, "
        "Kind2, Level, Speed, Count, LoopCondition, Loop, LevelupLevel, LevelupSpeed) VALUES "
        "(10, 1, 11, 0, 0, 8, 0, 5, 0, 2, 1, 0)"));
    session.Start();
    session.LogInManually(QStringLiteral("p1"), QStringLiteral("pw1234"));
    session.ClickButton(QStringLiteral("LabelButtonMenuFree"));
    session.ClickButton(QStringLiteral("LabelButtonPage2"));
    session.ClickButton(QStringLiteral("LabelButtonMenu6"));  // 次の図形はどれ
    auto screen = [&session]() -> TFormPlayZukeiNext* {
        for (auto* f : session.Main()->findChildren<TFormPlayZukeiNext*>())
            if (f->isVisible()) return f;
        return nullptr;
    };
    auto play = [](TFormPlayZukeiNext* p, int questions, int right) {
        for (int q = 0; q < questions; ++q) {
            Answer(p, q < right);
            Key(p, Qt::Key_Space);
            if (p->TimerMondaiWait->isActive()) p->TimerMondaiWaitTimer();
        }
    };
    TFormPlayZukeiNext* p = screen();
    ASSERT_NE(p, nullptr);
    session.ClickButton(QStringLiteral("LabelButtonPlayStart"));
    play(p, 10, 7);
    ASSERT_EQ(p->Page, PAGE_OUTPUT);
    EXPECT_EQ(session.Scalar("SELECT TrainingID || ',' || Level || ',' || Count || ',' || "
                             "ResultMark || ',' || ResultAnswer FROM tbl_TrainingHistory "
                             "WHERE UserID = 2"),
              "11,1,10,70,7");
    session.FunctionButton(true);
    session.FunctionButton();

    session.ClickButton(QStringLiteral("LabelButtonMenuRecommend"));
    session.ClickButton(QStringLiteral("LabelButtonMenu1"));
    session.ClickButton(QStringLiteral("LabelButtonNext"));
    p = screen();
    ASSERT_NE(p, nullptr);
    session.ClickButton(QStringLiteral("LabelButtonExplainNext"));
    session.ClickButton(QStringLiteral("LabelButtonPlayStart2"));
    EXPECT_EQ(p->Run.Level(), 8);
    play(p, 5, 2);  // this exercise plays no loops: five questions, not ten
    ASSERT_EQ(p->Page, PAGE_OUTPUT);
    EXPECT_EQ(session.Scalar("SELECT TrainingID || ',' || Level || ',' || Count || ',' || "
                             "ResultMark || ',' || ResultAnswer FROM tbl_TrainingHistory "
                             "WHERE UserID = 2 AND Count = 5"),
              "11,8,5,40,2");
}
