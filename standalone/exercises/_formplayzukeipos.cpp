/*
 * Asks Count questions at a chosen level and speed, without timing them, and scores the share
 * answered right. Run puts the questions and reports the answers, while the screen numbers the
 * questions, adds up Correct and decides in GoOn when to end. FinishPlay stops Run before it shows
 * and saves the score.
 */
#include "standalone/exercises/_formplayzukeipos.h"

#include <QLabel>

#include "client/components/Labelbutton.h"
#include "client/components/Panel.h"
#include "exercises/kit/Pagebuilders.h"
#include "exercises/kit/Score.h"
#include "standalone/Screentable.h"

namespace holm {

using exercises::CZukeiPosGame;

TFormPlayZukeiPos::TFormPlayZukeiPos(QWidget* owner) : TFormBasePlay(owner), Run(&Random, this) {
    setObjectName(QStringLiteral("FormPlayZukeiPos"));
    BuildPages(this, PanelInput, PanelPlay, PlayColor, &Run);
    Run.OnJudged = [this](bool right) {
        if (right) ++Correct;
    };
    Run.OnNext = [this] { GoOn(); };
    LabelButtonStart->move(362, 440);
    LabelResult = exercises::kit::MakeLabel(PanelOutput, QStringLiteral("LabelResult"), QString(),
                                            22, 160, 880, 200, 60, Qt::AlignCenter);
    UseLevelNext(CZukeiPosGame::LevelMax, 480, &LevelSelect);
    UsePlayMode("ZukeiPos", {{PlayField::Level, &LevelSelect, 1, CZukeiPosGame::LevelMax, 1},
                             {PlayField::Speed, &SpeedSelect, 1, CZukeiPosGame::SpeedMax, 1}});
}

// Run's callbacks hold this screen, so Run is stopped before any part of the screen is destroyed.
TFormPlayZukeiPos::~TFormPlayZukeiPos() { Run.Stop(); }

void TFormPlayZukeiPos::Register() {
    RegisterScreen(SK_ZUKEI_POS, [](QWidget* owner) { return new TFormPlayZukeiPos(owner); });
}

void TFormPlayZukeiPos::BeginPlay() {
    const Choices c = ReadChoices({1, 1});
    Level = c.Level;
    ShowPlayPanel();
    SetTitle(QStringLiteral("　　[レベル%1, 速度%2]").arg(c.Level).arg(c.Speed));
    Playing = true;
    Question = 1;
    Correct = 0;
    Run.Begin(c.Level, c.Speed, BoardWidth());
    Run.NextQuestion(Question);
}

void TFormPlayZukeiPos::GoOn() {
    // Counted up before the test, so the play ends with Question at Count + 1: were Count 10,
    // question 10 would still be asked and 11 would end the play.
    ++Question;
    if (Question > Count)
        FinishPlay();
    else
        Run.NextQuestion(Question);
}

void TFormPlayZukeiPos::FinishPlay() {
    Playing = false;
    Run.Stop();
    const int score = exercises::kit::WholeScore(
        exercises::kit::ScoreMark(exercises::kit::ScoreRule::Share, Correct, 0, Count));
    LabelResult->setText(ResultSummary(score));
    EndWithLevelNext();
    // Level and speed go out counted from 0, so level 1 at speed 3 is saved as 0 and 2.
    SaveResult(TrainingID, static_cast<uint16_t>(score), 0, 0, static_cast<uint8_t>(Level - 1),
               static_cast<uint8_t>(Run.Speed() - 1));
}

}  // namespace holm
