/*
 * Plays a series of Count questions, from the choices page to the result page. BeginPlay reads
 * kind and level and starts Run; Run reports each finished question through OnQuestionOver, and
 * QuestionOver either asks the next one after a short wait or ends the play. Run keeps the number
 * of right answers, and the screen copies it for the score.
 */
#include "standalone/exercises/_formplaynezumidoko.h"

#include <QApplication>
#include <QLabel>

#include "client/components/Labelbutton.h"
#include "client/components/Panel.h"
#include "client/components/_frame10select.h"
#include "exercises/kit/Pagebuilders.h"
#include "exercises/kit/Score.h"
#include "standalone/Screentable.h"

namespace holm {

using exercises::CNezumiDokoGame;

TFormPlayNezumiDoko::TFormPlayNezumiDoko(QWidget* owner)
    : TFormBasePlay(owner), Run(&Random, this) {
    setObjectName(QStringLiteral("FormPlayNezumiDoko"));
    BuildPages(this, PanelInput, PanelPlay, PlayColor, &Run);
    Run.OnQuestionOver = [this] { QuestionOver(); };
    LabelButtonStart->move(362, 420);

    LabelResult = exercises::kit::MakeLabel(PanelOutput, QStringLiteral("LabelResult"), QString(),
                                            22, 160, 880, 200, 60, Qt::AlignCenter);
    UseLevelNext(CNezumiDokoGame::LevelMax, 480, &FrameLevelSelect->Select);
    // Filtering at the application lets the card keys work whichever widget has the focus.
    qApp->installEventFilter(this);
    UsePlayMode("NezumiDoko",
                {{PlayField::Kind, &KindSelect, 1, CNezumiDokoGame::KindMax, 1},
                 {PlayField::Level, &FrameLevelSelect->Select, 1, CNezumiDokoGame::LevelMax, 1}});
}

TFormPlayNezumiDoko::~TFormPlayNezumiDoko() {
    // The filter comes off before the members are destroyed, so no key event reaches a half-gone
    // screen.
    qApp->removeEventFilter(this);
    Run.Stop();
}

void TFormPlayNezumiDoko::Register() {
    RegisterScreen(SK_NEZUMI_DOKO, [](QWidget* owner) { return new TFormPlayNezumiDoko(owner); });
}

void TFormPlayNezumiDoko::BeginPlay() {
    const Choices c = ReadChoices({1, 1});
    Level = c.Level;
    ShowPlayPanel();
    SetTitle(
        QStringLiteral("　　[%1, レベル%2]").arg(CNezumiDokoGame::KindName(c.Kind)).arg(c.Level));
    Playing = true;
    Question = 0;
    Correct = 0;
    Run.Begin(c.Kind, c.Level);
    NextQuestion();
}

void TFormPlayNezumiDoko::NextQuestion() {
    ++Question;
    Run.NextQuestion(Question);
}

void TFormPlayNezumiDoko::QuestionOver() {
    // Run.Right() is the total so far, so it is assigned and not added.
    Correct = Run.Right();
    if (Question < Count)
        Run.Later(QuestionWaitMs, [this] { NextQuestion(); });
    else
        FinishPlay();
}

void TFormPlayNezumiDoko::FinishPlay() {
    Playing = false;
    Run.Stop();
    const int score = exercises::kit::WholeScore(
        exercises::kit::ScoreMark(exercises::kit::ScoreRule::Share, Correct, 0, Count));
    LabelResult->setText(ResultSummary(score));
    EndWithLevelNext();
    // Kind and level are saved counted from 0: kind 2 at level 3 goes out as 1 and 2.
    SaveResult(TrainingID, static_cast<uint16_t>(score), 0, static_cast<uint8_t>(Run.Kind() - 1),
               static_cast<uint8_t>(Run.Level() - 1), 0);
}

bool TFormPlayNezumiDoko::eventFilter(QObject* watched, QEvent* event) {
    // A key that CardKey takes goes no further, and the test keeps the other pages' keys
    // untouched.
    if (PanelPlay->isVisible() && CardKey(event)) return true;
    return TFormBasePlay::eventFilter(watched, event);
}

}  // namespace holm
