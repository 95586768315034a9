/*
 * Plays Count questions at one level against the clock. BeginPlay clears the counts and the shared
 * Stopwatch before Run starts. Run then drives the play through two callbacks, OnJudged for
 * counting right answers and OnNext for going on, until GoOn finds the last question done.
 * FinishPlay passes score and time to the result page and the result file.
 */
#include "standalone/exercises/_formplayzukeinext.h"

#include <QApplication>
#include <QLabel>

#include "client/components/Labelbutton.h"
#include "client/components/Panel.h"
#include "exercises/kit/Pagebuilders.h"
#include "standalone/Screentable.h"

namespace holm {

using exercises::CZukeiNextBase;

TFormPlayZukeiNext::TFormPlayZukeiNext(QWidget* owner)
    : TFormBasePlay(owner), Run(&Random, this, &Stopwatch) {
    setObjectName(QStringLiteral("FormPlayZukeiNext"));
    BuildPages(this, PanelInput, PanelPlay, PlayColor, &Run);
    Run.OnJudged = [this](bool right) {
        if (right) ++Correct;
    };
    Run.OnNext = [this] { GoOn(); };
    LabelButtonStart->move(362, 440);

    LabelResult = exercises::kit::MakeLabel(PanelOutput, QStringLiteral("LabelResult"), QString(),
                                            22, 140, 880, 240, 60, Qt::AlignCenter);
    UseLevelNext(CZukeiNextBase::LevelMax, 480, &LevelSelect);
    // Set on the application so that keys arrive whichever widget has the focus; the destructor
    // takes it off again.
    qApp->installEventFilter(this);
    UsePlayMode("ZukeiNext", {{PlayField::Level, &LevelSelect, 1, CZukeiNextBase::LevelMax, 1}});
}

TFormPlayZukeiNext::~TFormPlayZukeiNext() {
    qApp->removeEventFilter(this);
    Run.Stop();
}

void TFormPlayZukeiNext::Register() {
    RegisterScreen(SK_ZUKEI_NEXT, [](QWidget* owner) { return new TFormPlayZukeiNext(owner); });
}

void TFormPlayZukeiNext::BeginPlay() {
    Level = ReadLevel(Level);
    ShowPlayPanel();
    SetTitle(QStringLiteral("　　[レベル%1]").arg(Level));
    Playing = true;
    Question = 0;
    Correct = 0;
    Stopwatch.Reset();
    Run.Begin(Level, Count);
    NextQuestion();
}

void TFormPlayZukeiNext::NextQuestion() {
    ++Question;
    PanelPlay->show();
    Run.NextQuestion(Question);
}

void TFormPlayZukeiNext::GoOn() {
    // Question holds the number of the one just done, so at Count there is none left to ask.
    if (Question >= Count) {
        FinishPlay();
        return;
    }
    NextQuestion();
}

void TFormPlayZukeiNext::FinishPlay() {
    Playing = false;
    // Run shares this Stopwatch, so it is stopped before the final time is taken.
    Run.Stop();
    const uint32_t elapsed = Stopwatch.Stop();
    const int score = Correct * 10;
    LabelResult->setText(ResultSummary(score, elapsed));
    EndWithLevelNext();
    SaveResult(TrainingID, static_cast<uint16_t>(score), elapsed, 0,
               static_cast<uint8_t>(Level - 1), 0);
}

bool TFormPlayZukeiNext::eventFilter(QObject* watched, QEvent* event) {
    // While the play panel is hidden, keys go on to the base and KeyMessage does not see them.
    if (PanelPlay->isVisible() && KeyMessage(event)) return true;
    return TFormBasePlay::eventFilter(watched, event);
}

}  // namespace holm
