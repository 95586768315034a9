/*
 * Builds the counting exercise from the shared pages and a run, and joins the two through
 * callbacks: the run reports each number into Progress, and its end clears Playing and brings up
 * the result page. BeginPlay resets both values before it starts the run. A bar with three buttons
 * can cover the top of the play page, and its handler resumes, restarts or leaves.
 */
#include "exercises/_formplay100kazoe.h"

#include <QEvent>
#include <QLabel>

#include "client/Dbforminfo.h"
#include "client/components/Labelbutton.h"
#include "client/components/Panel.h"
#include "client/components/_frameranking.h"
#include "exercises/Countingparts.h"

namespace client {

using exercises::C100KazoeBoard;
using namespace counting;

TFormPlay100Kazoe::TFormPlay100Kazoe(QWidget* owner) : TFormBasePlay(owner), Run(this) {
    InitCountingResources();
    setObjectName(QStringLiteral("FormPlay100Kazoe"));
    SetCaption(QStringLiteral("【１～１００数え】 トレーニング"));
    BuildPages(this, PanelPageInput, PanelPagePlay, PanelPageOutput, PageColor, &Run, 230, 260);
    Run.OnNumber = [this](int number) { Progress = number; };
    Run.OnFinished = [this] {
        Playing = false;
        ShowResult(false);
    };

    // Only a training menu's item pauses; the bar covers the top bar.
    PanelNextAction = MakeQuestionPanel(PanelPlayTop, QStringLiteral("PanelNextAction"), QString(),
                                        0, 0, DesignWidth0, TopBarHeight, 0x400000);
    Label2 = MakeLabel(PanelNextAction, QStringLiteral("Label2"), QStringLiteral("続けますか？"),
                       16, 0, 240, TopBarHeight);
    static const char16_t* const NextCaptions[3] = {u"続ける", u"最初から", u"やめる"};
    // Tags run from 1 to 3 while the array runs from 0 to 2. The left edges come out at 270, 485
    // and 700, so the last button ends at 900.
    for (int i = 0; i < 3; ++i) {
        auto* b = MakeButton(PanelNextAction, QStringLiteral("LabelButtonNext%1").arg(i + 1),
                             QString::fromUtf16(NextCaptions[i]), 270 + i * 215, 6, 200, 68,
                             i == 0 ? 47974u : 8404992u, 36);
        b->Tag = i + 1;
        connect(b, &TLabelButton::clicked, this, [this, b] { LabelButtonNextClick(b); });
        LabelButtonNext[i] = b;
    }
    PanelNextAction->hide();

    // This exercise keeps no ranking.
    FrameRanking->hide();
    // Hiding the frame once is not enough, as a later show would bring it back; the filter catches
    // that.
    FrameRanking->installEventFilter(this);

    SetExplainPicture(QStringLiteral(":/exercises/counting/100kazoe.png"));
    SetTraining("100Kazoe");
}

void TFormPlay100Kazoe::Register() {
    RegisterScreen(QStringLiteral("Play100Kazoe"),
                   [](QWidget* owner) { return new TFormPlay100Kazoe(owner); });
}

bool TFormPlay100Kazoe::eventFilter(QObject* watched, QEvent* event) {
    // The base shows the ranking for a logged-in patient; this page has none.
    if (watched == FrameRanking && event->type() == QEvent::Show) {
        // Hiding from inside the Show event cannot loop, because it raises a Hide event, which
        // this test lets through.
        FrameRanking->hide();
        return true;
    }
    return TFormBasePlay::eventFilter(watched, event);
}

void TFormPlay100Kazoe::BeginPlay() {
    SetTitle(QString::asprintf("%s　　[%s]", Caption().toUtf8().constData(),
                               C100KazoeBoard::SpeedName(Conditions.Speed).toUtf8().constData()));
    // The count is the board's fixed size, whatever the conditions held before.
    Conditions.Count = C100KazoeBoard::Numbers;
    Progress = 0;
    Playing = true;
    PanelNextAction->hide();
    Run.Begin(Conditions.Speed, Conditions.Level);
}

void TFormPlay100Kazoe::ShowPause() { PanelNextAction->show(); }

void TFormPlay100Kazoe::LabelButtonNextClick(TLabelButton* sender) {
    // The first click hides the bar, so a second one finds it invisible and does nothing.
    if (Page != PAGE_PLAY || !PanelNextAction->isVisible()) return;
    PanelNextAction->hide();
    switch (sender->Tag) {
        case 1:
            Run.Continue();
            break;
        case 2:
            BeginPlay();  // from 1 on an empty board
            break;
        case 3:
            // Leaving stops the run before the screen closes and shows no result.
            Run.Stop();
            Playing = false;
            CloseScreen();
            break;
        default:
            break;
    }
}

}  // namespace client
