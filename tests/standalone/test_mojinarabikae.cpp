// Word from letters on the stand-alone trainer, driven through the host: one
// screen for both modes, one remembered record, results as TrainingID 17 or 18.
#include <QDir>
#include <QTimer>
#include <QTreeWidget>

#include "../exercises/MojiNarabikaeDriver.h"
#include "HostFixture.h"
#include "client/components/Panel.h"
#include "client/components/_frame10select.h"
#include "platform/Clock.h"
#include "standalone/_formmenuplay.h"
#include "standalone/_formseiseki.h"
#include "standalone/exercises/_formplaymojinarabikae.h"

using namespace holm;
using namespace mojitest;

namespace {

// Saves a picture of the screen when SOLVANE_PNG_DIR names a folder.
void Grab(QWidget* w, const char* name) {
    const QString dir = qEnvironmentVariable("SOLVANE_PNG_DIR");
    if (dir.isEmpty()) return;
    QDir().mkpath(dir);
    w->grab().save(dir + QLatin1Char('/') + QString::fromLatin1(name) + QStringLiteral(".png"));
}

class MojiNarabikaeTest : public HostTest {
protected:
    // Training-menu tags 52 (beginner) and 61 (advanced).
    TFormPlayMojiNarabikae* Open(int tag) {
        if (!Current<TFormMenuPlay>()) host->Command(1);
        host->Command(tag);
        return Current<TFormPlayMojiNarabikae>();
    }
    void Back() {
        host->Command(HC_BACK);
        QCoreApplication::sendPostedEvents();
    }
    std::vector<SeisekiRecord> Results(uint16_t id) {
        SeisekiRecord rec[8] = {};
        int total = 0;
        const int n = host->DBMain.User.ReadResults(id, 0, 8, rec, &total);
        return std::vector<SeisekiRecord>(rec, rec + std::max(n, 0));
    }

    platform::ScopedFakeClock clock{1000};
};

}  // namespace

TEST_F(MojiNarabikaeTest, AdvancedModeMovesTheLevelAndShowsTheSpeedRow) {
    Start();
    auto* s = Open(52);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->ModeOf(), TFormPlayMojiNarabikae::ModeLow);
    EXPECT_EQ(host->PanelMainTitle->Caption(),
              QStringLiteral("【文字並び替え（初級）】 トレーニング"));
    EXPECT_FALSE(s->FrameSpeedSelect->isVisible());
    EXPECT_EQ(s->LevelSelect.Selected, 1);
    Click(s->LabelButtonLevel[2]);  // level 3
    Back();
    EXPECT_EQ(PlayModeOf(TFormPlayMojiNarabikae::PlayModeKey).Level, 3);

    s = Open(61);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->ModeOf(), TFormPlayMojiNarabikae::ModeHigh);
    EXPECT_TRUE(s->FrameSpeedSelect->isVisible());
    EXPECT_EQ(s->ScreenLevel(), 6);
    EXPECT_EQ(s->LevelSelect.Selected, 1);
    EXPECT_EQ(PlayModeOf(TFormPlayMojiNarabikae::PlayModeKey).Level, 6) << "stored by the mode";
    Back();
    s = Open(52);
    EXPECT_EQ(s->ScreenLevel(), 5) << "back in the beginner's range";
}

TEST_F(MojiNarabikaeTest, LevelSevenSavesTrainingEighteenWithLevelOne) {
    Start();
    auto* s = Open(61);
    ASSERT_NE(s, nullptr);
    Click(s->LabelButtonLevel[1]);                 // level 7
    Click(s->FrameSpeedSelect->Select.Button(3));  // speed 3
    Click(s->LabelButtonStart);
    EXPECT_EQ(s->Level, 7);
    EXPECT_EQ(host->PanelMainTitle->Caption(),
              QStringLiteral("【文字並び替え（上級）】 トレーニング　　[４文字]"));
    const auto& g = s->Run.Game();
    for (int q = 0; q < 10; ++q) {
        UntilAnswer(s, s->Run);
        ASSERT_TRUE(s->FrameInputAiueo1->isVisible());
        clock.advance(1500);
        TypeKana(s->FrameInputAiueo1, q < 7 ? g.Word.join(QString()) : QStringLiteral("あ"));
        Click(s->FrameInputAiueo1->BtnEnter);
        if (q == 0) Grab(host.get(), "holm-mojinarabikae-high");
        NextQuestion(s, s->Run);
    }
    ASSERT_TRUE(s->PanelOutput->isVisible());
    EXPECT_EQ(s->PanelTensuu->Caption(), QStringLiteral("70点"));
    EXPECT_EQ(s->PanelSeikaiSuu->Caption(), QStringLiteral("7 / 10"));
    Grab(host.get(), "holm-mojinarabikae-result");
    const auto rec = Results(18);
    ASSERT_EQ(rec.size(), 1u);
    EXPECT_EQ(rec[0].Score, 70);
    EXPECT_EQ(rec[0].Level, 1);
    EXPECT_EQ(rec[0].Speed, 2);
    EXPECT_EQ(rec[0].Kind, 0);
    EXPECT_EQ(rec[0].ElapsedMs, 15000u);
    EXPECT_TRUE(Results(17).empty());
    Click(s->LabelButtonQuit);
    QCoreApplication::sendPostedEvents();
    host->Command(HC_BACK);
    host->Command(2);
    auto* seiseki = Current<TFormSeiseki>();
    ASSERT_NE(seiseki, nullptr);
    Click(seiseki->LabelButtonTrainingName);
    Click(seiseki->LabelButtonMenu[12]);  // 文字ならびかえ（上級）
    ASSERT_EQ(seiseki->TrainingID, 18);
    ASSERT_EQ(seiseki->ListViewSeiseki->topLevelItemCount(), 1);
    EXPECT_EQ(seiseki->ListViewSeiseki->topLevelItem(0)->text(TFormSeiseki::ColScore),
              QStringLiteral("70"));
    EXPECT_EQ(seiseki->ListViewSeiseki->topLevelItem(0)->text(TFormSeiseki::ColLevel),
              QStringLiteral("４文字"));
    host->Command(HC_BACK);
    s = Open(61);
    ASSERT_NE(s, nullptr);

    // Away and back again: the choices are remembered.
    EXPECT_TRUE(s->PanelInput->isVisible());
    EXPECT_EQ(s->ScreenLevel(), 7);
    Back();
    EXPECT_EQ(PlayModeOf(TFormPlayMojiNarabikae::PlayModeKey).Level, 7);
    EXPECT_EQ(PlayModeOf(TFormPlayMojiNarabikae::PlayModeKey).Speed, 3);
}

TEST_F(MojiNarabikaeTest, BeginnerRunSavesTrainingSeventeen) {
    Start();
    auto* s = Open(52);
    ASSERT_NE(s, nullptr);
    Click(s->LabelButtonLevel[3]);  // six letters
    Click(s->LabelButtonStart);
    for (int q = 0; q < 10; ++q) {
        ASSERT_TRUE(s->Run.Accepting());
        clock.advance(2000);
        if (q % 2 == 0)
            ClickWord(s, s->Run);
        else
            Click(s->LabelButtonPass);
        if (q == 0) Grab(host.get(), "holm-mojinarabikae-low");
        NextQuestion(s, s->Run);
    }
    ASSERT_TRUE(s->PanelOutput->isVisible());
    const auto rec = Results(17);
    ASSERT_EQ(rec.size(), 1u);
    EXPECT_EQ(rec[0].Score, 50);
    EXPECT_EQ(rec[0].Level, 3);
    EXPECT_EQ(rec[0].Speed, 0);
    EXPECT_EQ(rec[0].ElapsedMs, 20000u);
    // Again: a new run of the same level.
    Click(s->LabelButtonRetry);
    ASSERT_TRUE(s->PanelPlay->isVisible());
    EXPECT_EQ(s->PanelMondaiNo->Caption(), QStringLiteral("第1問"));
    ClickWord(s, s->Run);
    for (int q = 0; q < 10; ++q) {
        if (s->Run.Accepting()) Click(s->LabelButtonPass);
        NextQuestion(s, s->Run);
    }
    ASSERT_TRUE(s->PanelOutput->isVisible());
    EXPECT_EQ(Results(17).size(), 2u);
    Click(s->LabelButtonQuit);
    QCoreApplication::sendPostedEvents();
    EXPECT_NE(Current<TFormMenuPlay>(), nullptr);
}
