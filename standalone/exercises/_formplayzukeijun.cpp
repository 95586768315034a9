/*
 * Asks Count questions at one level and speed and turns the share of right answers into the score.
 * BeginPlay fixes both choices for the whole play and asks question 1. From there Run sets the
 * pace, calling OnJudged, where right answers are counted, and OnNext, which reaches GoOn to ask
 * on or finish. No time is measured, so the result is saved with 0 for it.
 */
#include "standalone/exercises/_formplayzukeijun.h"

#include <QLabel>

#include "client/components/Labelbutton.h"
#include "client/components/Panel.h"
#include "client/components/_frame10select.h"
#include "exercises/kit/Pagebuilders.h"
#include "exercises/kit/Score.h"
#include "standalone/Screentable.h"

namespace holm {

using exercises::CZukeiJunGame;

TFormPlayZukeiJun::TFormPlayZukeiJun(QWidget* owner) : TFormBasePlay(owner), Run(&Random, this) {
    setObjectName(QStringLiteral("FormPlayZukeiJun"));
    BuildPages(this, PanelInput, PanelPlay, PlayColor, &Run);
    Run.OnJudged = [this](bool right) {
        if (right) ++Correct;
    };
    Run.OnNext = [this] { GoOn(); };
    LabelButtonStart->move(362, 470);
    LabelResult = exercises::kit::MakeLabel(PanelOutput, QStringLiteral("LabelResult"), QString(),
                                            22, 160, 880, 200, 60, Qt::AlignCenter);
    UseLevelNext(CZukeiJunGame::LevelMax, 480, &FrameLevelSelect->Select);
    UsePlayMode("ZukeiJun",
                {{PlayField::Level, &FrameLevelSelect->Select, 1, CZukeiJunGame::LevelMax, 1},
                 {PlayField::Speed, &FrameSpeedSelect->Select, 1, CZukeiJunGame::SpeedMax, 1}});
}

// Stopped while the panels and the screen's fields still exist, since Run's callbacks use them.
TFormPlayZukeiJun::~TFormPlayZukeiJun() { Run.Stop(); }

void TFormPlayZukeiJun::Register() {
    RegisterScreen(SK_ZUKEI_JUN, [](QWidget* owner) { return new TFormPlayZukeiJun(owner); });
}

void TFormPlayZukeiJun::BeginPlay() {
    const Choices c = ReadChoices({1, 1});
    Level = c.Level;
    ShowPlayPanel();
    SetTitle(QStringLiteral("　　[レベル%1, 速度%2]").arg(c.Level).arg(c.Speed));
    Playing = true;
    Question = 1;
    Correct = 0;
    Run.Begin(c.Level, c.Speed);
    Run.NextQuestion(Question);
}

void TFormPlayZukeiJun::GoOn() {
    // Tested before counting up, so Question stays at Count after the last question.
    if (Question >= Count) {
        FinishPlay();
        return;
    }
    ++Question;
    Run.NextQuestion(Question);
}

void TFormPlayZukeiJun::FinishPlay() {
    Playing = false;
    Run.Stop();
    const int score = exercises::kit::WholeScore(
        exercises::kit::ScoreMark(exercises::kit::ScoreRule::Share, Correct, 0, Count));
    LabelResult->setText(ResultSummary(score));
    EndWithLevelNext();
    // Level and speed are saved from 0: level 3 at speed 2 gives 2 and 1. Level must be at least
    // 1, as 0 would wrap to 255 in the cast.
    SaveResult(TrainingID, static_cast<uint16_t>(score), 0, 0, static_cast<uint8_t>(Level - 1),
               static_cast<uint8_t>(Run.Speed() - 1));
}

}  // namespace holm
