// Word from letters, advanced form on the client, driven through its widgets.
#include <QLabel>

#include "ExerciseFixture.h"
#include "GlyphFit.h"
#include "MojiNarabikaeDriver.h"
#include "client/components/Panel.h"
#include "client/components/_frame10select.h"
#include "exercises/_formplaymojinarabikaehigh.h"

using namespace exercisetest;
using namespace mojitest;

namespace {

class MojiNarabikaeHigh : public ExerciseTest {
protected:
    void SetUp() override {
        ExerciseTest::SetUp();
        auto& words = CDBMain::Instance()->MojiNarabikae.Words;
        saved = words;
        words[0] = {"さくら", "つくえ", "めがね"};
    }
    void TearDown() override {
        CDBMain::Instance()->MojiNarabikae.Words = saved;
        ExerciseTest::TearDown();
    }
    decltype(CDBMain::Instance()->MojiNarabikae.Words) saved;
};

}  // namespace

TEST_F(MojiNarabikaeHigh, LettersOneByOneThenTheKeyboard) {
    auto* p = Open<TFormPlayMojiNarabikaeHigh>();
    p->StartTraining(nullptr, false);
    ASSERT_TRUE(p->FrameSpeedSelect->isVisible());
    EXPECT_EQ(p->FrameSpeedSelect->Select.Button(10)->Caption(), QStringLiteral("速度10"));
    Click(p->FrameSpeedSelect->Select.Button(10), QPoint(5, 5));
    Grab(p, QStringLiteral("mojinarabikaehigh-input"));
    Click(p->LabelButtonPlayStart);
    ASSERT_EQ(p->Page, PAGE_PLAY);
    EXPECT_EQ(p->Conditions.Speed, 10);
    EXPECT_EQ(p->LabelComment->text(), QStringLiteral("表示される文字を覚えてください。"));
    EXPECT_TRUE(p->PanelBigMoji->isVisible());
    EXPECT_FALSE(p->FrameInputAiueo1->isVisible());
    EXPECT_EQ(p->TimerWait->interval(), 500);
    const auto& g = p->Run.Game();
    // Speed 10: each letter 150 ms, 100 ms gaps, in the shuffled order.
    for (int i = 0; i < 3; ++i) {
        p->TimerWaitTimer();
        EXPECT_EQ(p->PanelBigMoji->Caption(), g.ShuffledLetter(2 + i));
        EXPECT_EQ(p->TimerWait->interval(), 150);
        if (i == 1) Grab(p, QStringLiteral("mojinarabikaehigh-letter"));
        p->TimerWaitTimer();
        EXPECT_EQ(p->PanelBigMoji->Caption(), QString());
        EXPECT_EQ(p->TimerWait->interval(), 100);
    }
    p->TimerWaitTimer();
    ASSERT_TRUE(p->FrameInputAiueo1->isVisible());
    EXPECT_FALSE(p->PanelBigMoji->isVisible());
    EXPECT_EQ(p->LabelComment->text(), QStringLiteral("覚えた文字から言葉を作ってください。"));
    // The keyboard takes no more than the word's length.
    TypeKana(p->FrameInputAiueo1, QStringLiteral("あいうえ"));
    EXPECT_EQ(p->FrameInputAiueo1->GetText(), QStringLiteral("あいう"));
    Click(p->FrameInputAiueo1->BtnBS);
    Click(p->FrameInputAiueo1->BtnBS);
    Grab(p, QStringLiteral("mojinarabikaehigh-keyboard"));
    Click(p->FrameInputAiueo1->BtnEnter);
    // One letter typed: the other two panels stay empty and red.
    EXPECT_FALSE(p->FrameInputAiueo1->isVisible());
    EXPECT_EQ(p->PanelAns[2]->Caption(), QStringLiteral("あ"));
    EXPECT_EQ(p->PanelAns[3]->Caption(), QString());
    for (int s = 2; s <= 4; ++s) {
        EXPECT_TRUE(p->PanelAns[s]->isVisible());
        EXPECT_EQ(p->PanelAns[s]->Color(), TMojiNarabikaePages::WrongColor);
        EXPECT_EQ(p->LabelButtonMoji[s]->Caption(), g.Word[s - 2]);
    }
    EXPECT_EQ(p->LabelHantei->text(), QStringLiteral("× 間違いです"));
    EXPECT_EQ(p->TimerWait->interval(), 3000);
    Grab(p, QStringLiteral("mojinarabikaehigh-wrong"));

    for (int q = 1; q < 10; ++q) {
        NextQuestion(p, p->Run);
        ASSERT_EQ(p->PanelMondaiNo->Caption(), QStringLiteral("第%1問").arg(q + 1));
        UntilAnswer(p, p->Run);
        TypeKana(p->FrameInputAiueo1, g.Word.join(QString()));
        Click(p->FrameInputAiueo1->BtnEnter);
        ASSERT_EQ(p->LabelHantei->text(), QStringLiteral("○ 正解です"));
        EXPECT_EQ(p->TimerWait->interval(), 2000);
        EXPECT_EQ(p->PanelAns[3]->Color(), TMojiNarabikaePages::RightColor);
    }
    NextQuestion(p, p->Run);
    ASSERT_EQ(p->Page, PAGE_OUTPUT);
    EXPECT_EQ(p->PanelOutTensuu->Caption(), QStringLiteral("90点"));
    EXPECT_FALSE(p->PanelOutTime->isVisible());
    Grab(p, QStringLiteral("mojinarabikaehigh-result"));
}

TEST_F(MojiNarabikaeHigh, TheBigLetterIsFourHundredPixelsAndShownWholeDakutenIncluded) {
    auto* p = Open<TFormPlayMojiNarabikaeHigh>();
    p->StartTraining(nullptr, false);
    Click(p->LabelButtonPlayStart);
    p->TimerWaitTimer();
    ASSERT_TRUE(p->PanelBigMoji->isVisible());
    EXPECT_EQ(p->PanelBigMoji->size(), QSize(400, 400));
    EXPECT_EQ(p->PanelBigMoji->font().pixelSize(), 400);
    for (const QString& letter : {QStringLiteral("ぱ"), QStringLiteral("ぎ"), QStringLiteral("ぽ"),
                                  QStringLiteral("ゆ"), QStringLiteral("ょ")}) {
        p->PanelBigMoji->SetCaption(letter);
        EXPECT_TRUE(ShowsWhole(p->PanelBigMoji, letter)) << letter.toStdString();
        if (letter == QStringLiteral("ぱ")) Grab(p, QStringLiteral("mojinarabikaehigh-bigmoji"));
    }
}
