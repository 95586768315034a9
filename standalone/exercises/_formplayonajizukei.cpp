/*
 * Plays Count questions at one level and shows and saves the score with the time taken. Run and
 * the screen share one Stopwatch. Run calls OnJudged, where right answers are counted, and OnNext,
 * which leads through GoOn to the next question or to FinishPlay.
 */
#include "standalone/exercises/_formplayonajizukei.h"

#include <QApplication>
#include <QLabel>

#include "client/components/Labelbutton.h"
#include "client/components/Panel.h"
#include "client/components/_frame20select.h"
#include "exercises/kit/Pagebuilders.h"
#include "standalone/Screentable.h"

namespace holm {

using exercises::COnajiZukeiGame;

TFormPlayOnajiZukei::TFormPlayOnajiZukei(QWidget* owner)
    : TFormBasePlay(owner), Run(&Random, this, &Stopwatch) {
    setObjectName(QStringLiteral("FormPlayOnajiZukei"));
    BuildPages(this, PanelInput, PanelPlay, PlayColor, &Run);
    Run.OnJudged = [this](bool right) {
        if (right) ++Correct;
    };
    Run.OnNext = [this] { GoOn(); };
    LabelButtonStart->move(362, 440);

    LabelResult = exercises::kit::MakeLabel(PanelOutput, QStringLiteral("LabelResult"), QString(),
                                            22, 140, 880, 240, 60, Qt::AlignCenter);
    UseLevelNext(COnajiZukeiGame::LevelMax, 480, &FrameLevelSelect->Select);
    qApp->installEventFilter(this);
    UsePlayMode("OnajiZukei",
                {{PlayField::Level, &FrameLevelSelect->Select, 1, COnajiZukeiGame::LevelMax, 1}});
}

TFormPlayOnajiZukei::~TFormPlayOnajiZukei() {
    qApp->removeEventFilter(this);
    Run.Stop();
}

void TFormPlayOnajiZukei::Register() {
    RegisterScreen(SK_ONAJI_ZUKEI, [](QWidget* owner) { return new TFormPlayOnajiZukei(owner); });
}

void TFormPlayOnajiZukei::BeginPlay() {
    Level = ReadLevel(Level);
    ShowPlayPanel();
    SetTitle(QStringLiteral("　　[レベル%1]").arg(Level));
    Playing = true;
    // Starts at 0 because NextQuestion adds one before asking, so the first question is number 1.
    Question = 0;
    Correct = 0;
    // Reset before Run.Begin, since Run holds the same Stopwatch and the time of the last play
    // must not carry over.
    Stopwatch.Reset();
    Run.Begin(Level, Count);
    NextQuestion();
}

void TFormPlayOnajiZukei::NextQuestion() {
    ++Question;
    PanelPlay->show();
    Run.NextQuestion(Question);
}

void TFormPlayOnajiZukei::GoOn() {
    if (Question >= Count) {
        FinishPlay();
        return;
    }
    NextQuestion();
}

void TFormPlayOnajiZukei::FinishPlay() {
    Playing = false;
    Run.Stop();
    const uint32_t elapsed = Stopwatch.Stop();
    // Ten points for a right answer: 7 right give 70.
    const int score = Correct * 10;
    LabelResult->setText(ResultSummary(score, elapsed));
    EndWithLevelNext();
    SaveResult(TrainingID, static_cast<uint16_t>(score), elapsed, 0,
               static_cast<uint8_t>(Level - 1), 0);
}

bool TFormPlayOnajiZukei::eventFilter(QObject* watched, QEvent* event) {
    // KeyMessage is asked only while the play panel is shown; when it takes the key, returning
    // true keeps the event from its widget.
    if (PanelPlay->isVisible() && KeyMessage(event)) return true;
    return TFormBasePlay::eventFilter(watched, event);
}

}  // namespace holm
