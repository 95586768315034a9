/*
 * Plays the letter ordering exercise in a low and a high mode that share one form and one
 * remembered record. Levels run from 1 to 10 across both modes, while the buttons and the game
 * count 1 to 5 within a mode; LevelBase converts between the two. SetMode switches the page and
 * carries the level over, BeginPlay picks the word list and starts Run, and FinishPlay shows and
 * saves the result under the training ID of the mode.
 */
#include "standalone/exercises/_formplaymojinarabikae.h"

#include <algorithm>

#include "client/components/Labelbutton.h"
#include "client/components/Panel.h"
#include "client/components/_frame10select.h"
#include "client/content/Dbmojinarabikae.h"
#include "exercises/kit/Pagebuilders.h"
#include "exercises/kit/Score.h"
#include "standalone/Dbmain.h"
#include "standalone/Dbplaymode.h"
#include "standalone/Screentable.h"

namespace holm {

using exercises::CMojiNarabikaeGame;
using exercises::kit::MakeButton;
using exercises::kit::MakePanel;
using RunMode = exercises::CMojiNarabikaeRun::Mode;

TFormPlayMojiNarabikae::TFormPlayMojiNarabikae(QWidget* owner)
    : TFormBasePlay(owner), Run(&Random, this, &Stopwatch) {
    setObjectName(QStringLiteral("FormPlayMojiNarabikae"));
    BuildPages(this, PanelInput, PanelPlay, PlayColor, &Run);
    Run.OnFinished = [this] { FinishPlay(); };

    PanelTensuuLabel = MakePanel(PanelOutput, QStringLiteral("PanelTensuuLabel"),
                                 QStringLiteral("点数"), 162, 90, 260, 70, 0x800000);
    PanelTensuu = MakePanel(PanelOutput, QStringLiteral("PanelTensuu"), QString(), 430, 90, 332, 70,
                            0x000000, 48);
    PanelSeikaiLabel = MakePanel(PanelOutput, QStringLiteral("PanelSeikaiLabel"),
                                 QStringLiteral("正解数"), 162, 180, 260, 70, 0x800000);
    PanelSeikaiSuu = MakePanel(PanelOutput, QStringLiteral("PanelSeikaiSuu"), QString(), 430, 180,
                               332, 70, 0x000000, 48);
    PanelTimeLabel = MakePanel(PanelOutput, QStringLiteral("PanelTimeLabel"),
                               QStringLiteral("消費時間"), 162, 270, 260, 70, 0x800000);
    PanelTime =
        MakePanel(PanelOutput, QStringLiteral("PanelTime"), QString(), 430, 270, 332, 70, 0, 48);
    LabelButtonRetry = MakeButton(PanelOutput, QStringLiteral("LabelButtonRetry"),
                                  QStringLiteral("もう一度"), 150, 480, 200, 60, 47974, 37);
    LabelButtonSelect = MakeButton(PanelOutput, QStringLiteral("LabelButtonSelect"),
                                   QStringLiteral("レベル選択"), 362, 480, 200, 60, 47974, 37);
    LabelButtonQuit = MakeButton(PanelOutput, QStringLiteral("LabelButtonQuit"),
                                 QStringLiteral("やめる"), 574, 480, 200, 60, 47974, 37);
    connect(LabelButtonRetry, &client::TLabelButton::clicked, this, [this] {
        PanelOutput->hide();
        BeginPlay();
    });
    connect(LabelButtonSelect, &client::TLabelButton::clicked, this, [this] {
        SetTitle(QString());
        ShowInputPanel();
    });
    connect(LabelButtonQuit, &client::TLabelButton::clicked, this,
            [this] { PostCommand(HC_BACK); });

    // The one record of both modes: level 1-10 and speed.
    PlayModeMemory& memory = PlayModeOf(PlayModeKey);
    // On first use the record holds no choices yet, so it is given level 1 and speed 1 and marked
    // valid.
    if (!memory.Valid) {
        memory.Level = 1;
        memory.Speed = 1;
        memory.Valid = 1;
    }
    Level = ChoiceInRange(memory.Level, 1, 2 * CMojiNarabikaeGame::LevelMax, 1);
    // Has to come before SetMode, which ends in StoreChoices: with the speed not yet selected, the
    // remembered one would be overwritten by 1.
    FrameSpeedSelect->SetSelect(ChoiceInRange(memory.Speed, 1, CMojiNarabikaeGame::SpeedMax, 1));
    // The remembered level decides the mode: 3 opens the low one, 8 the high one.
    SetMode(Level > CMojiNarabikaeGame::LevelMax ? ModeHigh : ModeLow);
}

// Saves choices that were changed on the page without a play being started.
TFormPlayMojiNarabikae::~TFormPlayMojiNarabikae() { StoreChoices(); }

void TFormPlayMojiNarabikae::Register() {
    for (int kind : {SK_MOJI_LOW, SK_MOJI_HIGH})
        RegisterScreen(kind, [kind](QWidget* owner) {
            auto* s = new TFormPlayMojiNarabikae(owner);
            // The constructor chose the mode from the remembered level, but the kind asked for
            // wins. With level 8 remembered, opening the low screen brings it down to 5.
            s->SetMode(kind == SK_MOJI_HIGH ? ModeHigh : ModeLow);
            return s;
        });
}

void TFormPlayMojiNarabikae::SetMode(int mode) {
    // Read before mode_ changes, since the selected button only has a meaning together with the
    // old mode: button 3 is level 3 in the low mode and 8 in the high one.
    const int current = ScreenLevel();
    mode_ = mode == ModeHigh ? ModeHigh : ModeLow;
    // Moves the level to the nearest one of the new mode: going from low 3 to high gives 6 and so
    // button 1, going from high 8 to low gives 5 and so button 5.
    const int level = std::clamp(current, LevelBase() + 1, LevelBase() + 5);
    LevelSelect.Select(level - LevelBase());
    Level = level;
    SetPageMode(mode_ == ModeHigh ? RunMode::High : RunMode::Low);
    // The speed row takes the place below the levels; Start goes under it.
    LabelButtonStart->move(362, mode_ == ModeHigh ? 420 : 336);
    StoreChoices();
}

void TFormPlayMojiNarabikae::AttachStore(CDBMain* store) {
    TFormBasePlay::AttachStore(store);
    if (store) SetContentStore(&store->MojiNarabikae);
}

int TFormPlayMojiNarabikae::ScreenLevel() const {
    const int selected = LevelSelect.Selected;
    // With no button selected, as may be the case while the form is being set up, Level is the
    // only source.
    if (selected < 1) return Level;
    return LevelBase() + selected;
}

int TFormPlayMojiNarabikae::ScreenSpeed() const {
    // An unset speed selector counts as speed 1, so the record never receives a speed below 1.
    return std::max(1, static_cast<int>(FrameSpeedSelect->Select.Selected));
}

void TFormPlayMojiNarabikae::StoreChoices() {
    PlayModeMemory& memory = PlayModeOf(PlayModeKey);
    memory.Valid = 1;
    memory.Level = ScreenLevel();
    memory.Speed = ScreenSpeed();
}

void TFormPlayMojiNarabikae::BeginPlay() {
    const Choices c = ReadChoices({1, 1});
    // c.Level counts within the mode and Level across both, so choice 3 in the high mode makes
    // Level 8. The calls below that take c.Level need the former.
    Level = LevelBase() + CMojiNarabikaeGame::ClampLevel(c.Level);
    ShowPlayPanel();
    SetTitle(QStringLiteral("　　[%1]").arg(CMojiNarabikaeGame::LevelName(c.Level)));
    LayoutSlots(c.Level);
    Question = 0;
    Correct = 0;
    Playing = true;
    const int letters = CMojiNarabikaeGame::Letters(c.Level);
    // The lists are ordered by word length, starting at MinLetters: the shortest words are entry
    // 0, words two letters longer entry 2. Letters must therefore not return less than MinLetters.
    // Without a word store the run is given a null pointer.
    const std::vector<std::string>* words =
        words_ ? &words_->Words[static_cast<size_t>(letters - CMojiNarabikaeGame::MinLetters)]
               : nullptr;
    // Speed is a choice of the high mode only; the low mode runs at 1 whatever the hidden selector
    // holds.
    Run.Begin(mode_ == ModeHigh ? RunMode::High : RunMode::Low, c.Level,
              mode_ == ModeHigh ? c.Speed : 1, Count, words);
}

void TFormPlayMojiNarabikae::FinishPlay() {
    Playing = false;
    Correct = Run.Right();
    Question = Run.Progress();
    // Stopped before the captions are filled in, and used for both the page and the record.
    const uint32_t elapsed = Stopwatch.Stop();
    const int score = exercises::kit::WholeScore(
        exercises::kit::ScoreMark(exercises::kit::ScoreRule::Share, Correct, 0, Count));
    PanelTensuu->SetCaption(QString::asprintf("%d点", score));
    PanelSeikaiSuu->SetCaption(QString::asprintf("%d / %d", Correct, Count));
    PanelTime->SetCaption(QString::asprintf("%.1f 秒", elapsed / 1000.0));
    ShowOutputPanel();
    const bool high = mode_ == ModeHigh;
    // The training ID tells the modes apart, so the level is saved within its mode and from 0:
    // levels 3 and 8 are both stored as 2. The low mode stores speed 0.
    SaveResult(high ? HighTrainingID : LowTrainingID, static_cast<uint16_t>(score), elapsed, 0,
               static_cast<uint8_t>(Level - LevelBase() - 1),
               static_cast<uint8_t>(high ? Run.Speed() - 1 : 0));
}

}  // namespace holm
