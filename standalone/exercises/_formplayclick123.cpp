/*
 * Plays the touching exercise, where the result is the time and not a score. BeginPlay sets up the
 * board for the chosen level, Run reports progress and the end through its callbacks, and
 * FinishPlay shows the time and saves it.
 */
#include "standalone/exercises/_formplayclick123.h"

#include <QLabel>

#include "client/components/Panel.h"
#include "client/components/_frame10select.h"
#include "exercises/kit/Pagebuilders.h"
#include "standalone/Screentable.h"

namespace holm {

TFormPlayClick123::TFormPlayClick123(QWidget* owner)
    : TFormBasePlay(owner), Run(&Random, &Stopwatch) {
    setObjectName(QStringLiteral("FormPlayClick123"));
    BuildPages(this, PanelInput, PanelPlay, PlayColor, &Run, 180, exercises::kit::TouchOn::Press);
    // Both counters take the same reported number, so they move together during a play.
    Run.OnProgress = [this](int touched) { Question = Correct = touched; };
    Run.OnFinished = [this] { FinishPlay(); };
    LabelResultTime = exercises::kit::MakeLabel(PanelOutput, QStringLiteral("LabelResultTime"),
                                                QString(), 22, 180, 880, 80, 60, Qt::AlignCenter);
    UseLevelNext(MaxLevel, 480, &FrameLevel->Select);
    UsePlayMode("Click123", {{PlayField::Level, &FrameLevel->Select, 1, MaxLevel, 1}});
}

void TFormPlayClick123::Register() {
    RegisterScreen(SK_CLICK123, [](QWidget* owner) { return new TFormPlayClick123(owner); });
}

void TFormPlayClick123::BeginPlay() {
    Level = ReadLevel(Level);
    ShowPlayPanel();
    Question = 0;
    Correct = 0;
    SetTitle(QString::asprintf("　　[レベル%d]", Level));
    BeginBoard(Level);
    // Count comes from the game only after BeginBoard, since before that it would describe the
    // previous board.
    Count = Run.Game().Count();
    Playing = true;
}

void TFormPlayClick123::FinishPlay() {
    Playing = false;
    LabelResultTime->setText(QString::asprintf("時間　%.1f 秒", Run.ElapsedMs() / 1000.0));
    EndWithLevelNext();
    // The score is stored as 0; the time is the same Run.ElapsedMs the page shows, and level 1 is
    // saved as 0.
    SaveResult(TrainingID, 0, Run.ElapsedMs(), 0, static_cast<uint8_t>(Level - 1), 0);
}

}  // namespace holm
