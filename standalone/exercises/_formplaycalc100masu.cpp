/*
 * Plays the hundred-cell calculation on the trainer and records its result. BeginPlay reads the
 * four choices and starts Run, which calls FinishPlay at the end through OnFinished. Keys reach
 * the exercise through an event filter on the whole application, installed for the lifetime of the
 * form.
 */
#include "standalone/exercises/_formplaycalc100masu.h"

#include <QApplication>
#include <QLabel>

#include "client/components/Labelbutton.h"
#include "client/components/Panel.h"
#include "client/components/_frame05select.h"
#include "exercises/kit/Pagebuilders.h"
#include "exercises/kit/Score.h"
#include "standalone/Screentable.h"

namespace holm {

using exercises::CCalc100MasuGame;

TFormPlayCalc100Masu::TFormPlayCalc100Masu(QWidget* owner)
    : TFormBasePlay(owner), Run(&Random, this) {
    setObjectName(QStringLiteral("FormPlayCalc100Masu"));
    BuildPages(this, PanelInput, PanelPlay, PlayColor, &Run);
    Run.OnFinished = [this] { FinishPlay(); };
    // Start keeps 24 pixels below the speed frame but never rises above 460: a frame ending at 500
    // puts it at 524, one ending at 400 leaves it at 460.
    LabelButtonStart->move(362,
                           std::max(460, FrameSpeedSelect->y() + FrameSpeedSelect->height() + 24));

    BuildResultCounts(PanelOutput, 50, 440);
    LabelResult = exercises::kit::MakeLabel(PanelOutput, QStringLiteral("LabelResult"), QString(),
                                            694, 300, 210, 60, 40, Qt::AlignCenter);
    UseLevelNext(CCalc100MasuGame::LevelMax, 520, &FrameLevelSelect->Select);

    qApp->installEventFilter(this);
    UsePlayMode("Calc100Masu",
                {{PlayField::Kind, &KindSelect, 1, CCalc100MasuGame::KindCount, 1},
                 {PlayField::Level, &FrameLevelSelect->Select, 1, CCalc100MasuGame::LevelMax, 1},
                 {PlayField::Speed, &FrameSpeedSelect->Select, 1, CCalc100MasuGame::SpeedMax, 1},
                 {PlayField::Extra, &MasuSelect, 1, 2, 1}});
}

// Removed before Run and the pages are destroyed, so no application event can reach them half-way
// through.
TFormPlayCalc100Masu::~TFormPlayCalc100Masu() { qApp->removeEventFilter(this); }

void TFormPlayCalc100Masu::Register() {
    RegisterScreen(SK_CALC_100MASU, [](QWidget* owner) { return new TFormPlayCalc100Masu(owner); });
}

void TFormPlayCalc100Masu::BeginPlay() {
    const Choices c = ReadChoices({1, 1, 1, 1});
    Level = c.Level;
    ShowPlayPanel();
    SetTitle(QStringLiteral("　") +
             CCalc100MasuGame::ConditionText(c.Kind, c.Level, c.Speed, QStringLiteral("レベル")));
    Playing = true;
    Run.Begin(c.Kind, c.Level, c.Speed, c.Masu);
    // Read after Begin, so that it is the count of this play; FinishPlay scores against it.
    Count = Run.Count();
    Question = 0;
    Correct = 0;
}

void TFormPlayCalc100Masu::FinishPlay() {
    Playing = false;
    Correct = Run.Right();
    Question = Run.Asked();
    const int score = exercises::kit::WholeScore(exercises::kit::ScoreMark(
        exercises::kit::ScoreRule::Share, Run.Right(), Run.Wrong(), Count));
    ShowCounts();
    LabelResult->setText(QString::asprintf("%d点", score));
    EndWithLevelNext();
    // Two choices share one byte, the table choice in steps of four: Masu 2 with Kind 3 gives 1 *
    // 4 + 2 = 6. This holds apart only while there are at most four kinds. The time is stored as
    // 0.
    SaveResult(TrainingID, static_cast<uint16_t>(score), 0,
               static_cast<uint8_t>((Run.Masu() - 1) * 4 + (Run.Kind() - 1)),
               static_cast<uint8_t>(Run.Level() - 1), static_cast<uint8_t>(Run.Speed() - 1));
}

bool TFormPlayCalc100Masu::eventFilter(QObject* watched, QEvent* event) {
    // Returning true ends the event here, so a key taken as an answer does not also act on the
    // focused widget.
    if (AnswerKey(event)) return true;
    return TFormBasePlay::eventFilter(watched, event);
}

}  // namespace holm
