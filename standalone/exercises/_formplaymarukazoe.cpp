/*
 * Plays the circle counting exercise for a chosen level and speed. BeginPlay reads both and starts
 * Run; answers come in through eventFilter, and Run calls FinishPlay when it is done, which scores
 * the play, offers the level frame and saves the record.
 */
#include "standalone/exercises/_formplaymarukazoe.h"

#include <QLabel>

#include "client/components/Labelbutton.h"
#include "client/components/Panel.h"
#include "client/components/_frame10select.h"
#include "exercises/kit/Pagebuilders.h"
#include "exercises/kit/Score.h"
#include "standalone/Screentable.h"

namespace holm {

using exercises::CMaruKazoeGame;

TFormPlayMaruKazoe::TFormPlayMaruKazoe(QWidget* owner) : TFormBasePlay(owner), Run(&Random, this) {
    setObjectName(QStringLiteral("FormPlayMaruKazoe"));
    BuildPages(this, PanelInput, PanelPlay, PlayColor, &Run, 244);
    Run.OnFinished = [this] { FinishPlay(); };
    LabelButtonStart->move(362, 420);
    LabelResult = exercises::kit::MakeLabel(PanelOutput, QStringLiteral("LabelResult"), QString(),
                                            22, 160, 880, 200, 60, Qt::AlignCenter);
    UseLevelNext(MaxLevel, 480, &FrameLevelSelect->Select);
    UsePlayMode("MaruKazoe",
                {{PlayField::Level, &FrameLevelSelect->Select, 1, MaxLevel, 1},
                 {PlayField::Speed, &FrameSpeedSelect->Select, 1, CMaruKazoeGame::SpeedMax, 1}});
}

void TFormPlayMaruKazoe::Register() {
    RegisterScreen(SK_MARU_KAZOE, [](QWidget* owner) { return new TFormPlayMaruKazoe(owner); });
}

void TFormPlayMaruKazoe::BeginPlay() {
    Level = ReadLevel(Level);
    // The form has no field for the speed: it starts from the remembered choice, and afterwards
    // Run.Speed() is the source for the record.
    const int speed = ReadSpeed(Remembered(PlayField::Speed));
    ShowPlayPanel();
    SetTitle(QString::asprintf("　　[レベル%d, 速度%d]", Level, speed));
    Question = 0;
    Correct = 0;
    Playing = true;
    // Count is passed as it stands and is used again for the score in FinishPlay, so it must not
    // change while a play is running.
    Run.Begin(Level, speed, Count);
}

void TFormPlayMaruKazoe::FinishPlay() {
    Playing = false;
    Question = Run.Asked();
    Correct = Run.Right();
    // The score is measured against Count, not against the questions asked, and wrong answers are
    // passed as 0 and so take nothing off.
    const int score = exercises::kit::WholeScore(
        exercises::kit::ScoreMark(exercises::kit::ScoreRule::Share, Correct, 0, Count));
    LabelResult->setText(ResultSummary(score));
    EndWithLevelNext();
    // Level and speed are saved from 0: level 4 at speed 2 becomes 3 and 1.
    SaveResult(TrainingID, static_cast<uint16_t>(score), 0, 0, static_cast<uint8_t>(Level - 1),
               static_cast<uint8_t>(Run.Speed() - 1));
}

bool TFormPlayMaruKazoe::eventFilter(QObject* watched, QEvent* event) {
    // AnswerEvent sees the event first; if it takes it, neither the base form nor the watched
    // object gets it.
    if (AnswerEvent(watched, event)) return true;
    return TFormBasePlay::eventFilter(watched, event);
}

}  // namespace holm
