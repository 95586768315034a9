/*
 * Plays the kana clicking exercise against the clock. BeginPlay reads the course and starts the
 * run, which ends in one of two ways: FinishPlay shows and saves the time, while LayoutFailed
 * drops the play and goes back to the choices. Both clear Playing and stop the stopwatch.
 */
#include "standalone/exercises/_formplayclickaiueo.h"

#include <QLabel>

#include "client/components/Labelbutton.h"
#include "client/components/Panel.h"
#include "exercises/kit/Pagebuilders.h"
#include "standalone/Screentable.h"

namespace holm {

using exercises::CClickAiueoGame;
using exercises::kit::MakeButton;
using exercises::kit::MakeLabel;

TFormPlayClickAiueo::TFormPlayClickAiueo(QWidget* owner)
    : TFormBasePlay(owner), Run(&Random, &Stopwatch, this) {
    setObjectName(QStringLiteral("FormPlayClickAiueo"));
    BuildPages(this, PanelInput, PanelPlay, PlayColor, &Run);
    Run.OnFinished = [this] { FinishPlay(); };
    Run.OnLayoutFailed = [this] { LayoutFailed(); };

    LabelResultTime = MakeLabel(PanelOutput, QStringLiteral("LabelResultTime"), QString(), 22, 180,
                                880, 80, 60, Qt::AlignCenter);
    LabelButtonRetry =
        MakeButton(PanelOutput, QStringLiteral("LabelButtonRetry"), QStringLiteral("もう一度"), 242,
                   400, 200, 80, exercises::kit::ButtonColor);
    LabelButtonSelect =
        MakeButton(PanelOutput, QStringLiteral("LabelButtonSelect"), QStringLiteral("種類選択"),
                   482, 400, 200, 80, exercises::kit::ButtonColor);
    connect(LabelButtonRetry, &client::TLabelButton::clicked, this, [this] { BeginPlay(); });
    // The title is cleared because BeginPlay put the course name there, and on the input page the
    // course is open again.
    connect(LabelButtonSelect, &client::TLabelButton::clicked, this, [this] {
        SetTitle(QString());
        ShowInputPanel();
    });

    UsePlayMode("ClickAiueo", {{PlayField::Level, &LevelSelect, 1, CClickAiueoGame::LevelMax, 1}});
}

void TFormPlayClickAiueo::Register() {
    RegisterScreen(SK_CLICK_AIUEO, [](QWidget* owner) { return new TFormPlayClickAiueo(owner); });
}

void TFormPlayClickAiueo::BeginPlay() {
    Level = ReadChoices(Level);
    ShowPlayPanel();
    SetTitle(QStringLiteral("　　[%1]").arg(CClickAiueoGame::CourseShortName(Level)));
    // Set before StartRun: should the run report a failed layout from within that call,
    // LayoutFailed clears the flag, and setting it afterwards would mark a dead play as running.
    Playing = true;
    StartRun(Level);
}

void TFormPlayClickAiueo::FinishPlay() {
    Playing = false;
    // The one reading serves both the page and the record, so they cannot differ.
    const uint32_t ms = Stopwatch.Stop();
    LabelResultTime->setText(QString::asprintf("時間　%.1f 秒", ms / 1000.0));
    ShowOutputPanel();
    SaveResult(TrainingID, 0, ms, 0, static_cast<uint8_t>(Level - 1), 0);
}

void TFormPlayClickAiueo::LayoutFailed() {
    Playing = false;
    // The reading is thrown away: a play that could not be laid out has no time worth keeping and
    // is not saved.
    Stopwatch.Stop();
    ShowLayoutError();
    SetTitle(QString());
    ShowInputPanel();
}

}  // namespace holm
