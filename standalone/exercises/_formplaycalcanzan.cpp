/*
 * Serves two arithmetic drills with one form, which differ in how the answer is given and in the
 * training ID of the record. The factory sets ThreeChoice after construction, and BeginPlay turns
 * it into the page arrangement and the mode of Run. Run reports the end through OnFinished, where
 * FinishPlay stops the time, shows the score and saves it.
 */
#include "standalone/exercises/_formplaycalcanzan.h"

#include <QApplication>
#include <QLabel>
#include <algorithm>

#include "client/components/Labelbutton.h"
#include "client/components/Panel.h"
#include "client/components/_frame20select.h"
#include "exercises/kit/Pagebuilders.h"
#include "exercises/kit/Score.h"
#include "standalone/Screentable.h"

namespace holm {

using exercises::CCalcDrill;

TFormPlayCalcAnzan::TFormPlayCalcAnzan(QWidget* owner)
    : TFormBasePlay(owner), Run(&Random, &Stopwatch, this) {
    setObjectName(QStringLiteral("FormPlayCalcAnzan"));
    // The pages are built for both modes because ThreeChoice is not yet set while the constructor
    // runs; ArrangeMode settles it at each start.
    BuildPages(this, PanelInput, PanelPlay, PlayColor, &Run, BothModes);
    Run.OnFinished = [this] { FinishPlay(); };
    LabelButtonStart->move(362,
                           std::max(336, FrameLevelSelect->y() + FrameLevelSelect->height() + 30));

    BuildResultList(PanelOutput, 20, 50, 884, 370, 30);
    LabelResult = exercises::kit::MakeLabel(PanelOutput, QStringLiteral("LabelResult"), QString(),
                                            20, 426, 884, 60, 40, Qt::AlignCenter);
    UseLevelNext(MaxLevel, 500, &FrameLevelSelect->Select);

    // Keys 1-3 of the keyboard choose an answer, wherever the focus is.
    qApp->installEventFilter(this);
    UsePlayMode("Calc", {{PlayField::Kind, &KindSelect, 1, CCalcDrill::KindCount, 1},
                         {PlayField::Level, &FrameLevelSelect->Select, 1, MaxLevel, 1}});
}

TFormPlayCalcAnzan::~TFormPlayCalcAnzan() { qApp->removeEventFilter(this); }

void TFormPlayCalcAnzan::Register() {
    // The lambda captures kind by value: it outlives the loop, and each factory must keep its own
    // kind.
    for (int kind : {SK_CALC_3TAKU, SK_CALC_ANZAN})
        RegisterScreen(kind, [kind](QWidget* owner) {
            auto* calc = new TFormPlayCalcAnzan(owner);
            calc->ThreeChoice = kind == SK_CALC_3TAKU ? 1 : 0;
            return calc;
        });
}

void TFormPlayCalcAnzan::BeginPlay() {
    const int kind = ReadKind(Remembered(PlayField::Kind));
    Level = ReadLevel(Level);
    ShowPlayPanel();
    ArrangeMode(ThreeChoice != 0);
    SetTitle(QString::asprintf("　　[%s, レベル%d]",
                               CCalcDrill::KindName(kind).toUtf8().constData(), Level));
    // Forces at least one question and no more than the drill allows, so a Count of 0 becomes 1.
    Count = std::clamp(Count, 1, CCalcDrill::MaxQuestions);
    Question = 0;
    Correct = 0;
    Playing = true;
    Run.Begin(kind, Level, Count, ThreeChoice != 0);
}

void TFormPlayCalcAnzan::FinishPlay() {
    Playing = false;
    // Stopped before anything is laid out, so drawing the result costs no time. The value is in
    // milliseconds: 12340 is shown as 12.3.
    lastElapsed_ = Stopwatch.Stop();
    Correct = Run.Right();
    Question = Run.Count();
    const int score = exercises::kit::WholeScore(
        exercises::kit::ScoreMark(exercises::kit::ScoreRule::Share, Run.Right(), 0, Run.Count()));
    SizeResultList();
    LabelResult->setText(QString::asprintf("正解 %d 問　%d 点　時間 %.1f 秒", Correct, score,
                                           lastElapsed_ / 1000.0));
    EndWithLevelNext();
    // Kind and level count from 1 on screen and from 0 in the record, so kind 1 at level 3 is
    // saved as 0 and 2.
    SaveResult(ThreeChoice ? ThreeChoiceTrainingID : TypedTrainingID, static_cast<uint16_t>(score),
               lastElapsed_, static_cast<uint8_t>(Run.Kind() - 1),
               static_cast<uint8_t>(Run.Level() - 1), 0);
}

bool TFormPlayCalcAnzan::eventFilter(QObject* watched, QEvent* event) {
    if (AnswerEvent(watched, event)) return true;
    return TFormBasePlay::eventFilter(watched, event);
}

}  // namespace holm
