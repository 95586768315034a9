/*
 * Plays the kana picking exercise on a text from the content store. AttachStore supplies the
 * texts, BeginPlay picks one and starts Run with it, and FinishPlay takes the figures from the
 * finished game for the result page and the record. The choices of the play are kept in run_ from
 * start to finish.
 */
#include "standalone/exercises/_formplaykanahiroi.h"

#include "client/components/Labelbutton.h"
#include "client/components/Panel.h"
#include "client/components/_frame10select.h"
#include "client/content/Dbkanahiroi.h"
#include "exercises/kit/Pagebuilders.h"
#include "standalone/Dbmain.h"
#include "standalone/Screentable.h"

namespace holm {

using exercises::CKanaHiroiGame;
using exercises::kit::MakeButton;
using exercises::kit::MakePanel;

TFormPlayKanaHiroi::TFormPlayKanaHiroi(QWidget* owner) : TFormBasePlay(owner), Run(this) {
    setObjectName(QStringLiteral("FormPlayKanaHiroi"));
    BuildPages(this, PanelInput, PanelPlay, PlayColor, &Run);
    Run.OnFinished = [this] { FinishPlay(); };
    LabelButtonStart->move(362, 440);

    BuildResultParts(PanelOutput, 48);
    PanelTensuuLabel = MakePanel(PanelOutput, QStringLiteral("PanelTensuuLabel"),
                                 QStringLiteral("点数"), 640, 450, 120, 60, 0x800000, 34);
    PanelTensuu = MakePanel(PanelOutput, QStringLiteral("PanelTensuu"), QString(), 764, 450, 140,
                            60, 0x000000, 44);
    LabelButtonRetry = MakeButton(PanelOutput, QStringLiteral("LabelButtonRetry"),
                                  QStringLiteral("もう一度"), 150, 540, 200, 60, 47974, 37);
    LabelButtonSelect = MakeButton(PanelOutput, QStringLiteral("LabelButtonSelect"),
                                   QStringLiteral("条件選択"), 362, 540, 200, 60, 47974, 37);
    LabelButtonQuit = MakeButton(PanelOutput, QStringLiteral("LabelButtonQuit"),
                                 QStringLiteral("やめる"), 574, 540, 200, 60, 47974, 37);
    connect(LabelButtonRetry, &client::TLabelButton::clicked, this, [this] {
        PanelOutput->hide();
        PanelPlay->show();
        BeginPlay();
    });
    connect(LabelButtonSelect, &client::TLabelButton::clicked, this, [this] {
        SetTitle(QString());
        ShowInputPanel();
    });
    // The form does not close itself; it asks to leave by posting HC_BACK.
    connect(LabelButtonQuit, &client::TLabelButton::clicked, this,
            [this] { PostCommand(HC_BACK); });

    UsePlayMode("KanaHiroi",
                {{PlayField::Kind, &TextSelect, 1, CKanaHiroiGame::TextCount, 1},
                 {PlayField::Level, &FrameSpeedSelect->Select, 1, CKanaHiroiGame::SpeedMax, 1},
                 {PlayField::Extra, &RowSelect, 1, CKanaHiroiGame::RowCount, 1}});
}

void TFormPlayKanaHiroi::Register() {
    RegisterScreen(SK_KANA_HIROI, [](QWidget* owner) { return new TFormPlayKanaHiroi(owner); });
}

void TFormPlayKanaHiroi::AttachStore(CDBMain* store) {
    TFormBasePlay::AttachStore(store);
    // texts_ points at a member of the store and does not own it, so the store has to live as long
    // as this form may start a play.
    if (store) SetContentStore(&store->Kanahiroi);
}

void TFormPlayKanaHiroi::BeginPlay() {
    // Kept in a member because FinishPlay saves these values: the record must name the choices the
    // play began with, not what the selectors hold by then.
    run_ = ReadChoices({1, 1, 1});
    // The speed serves as the level of this screen, which is why the title shows it under that
    // word.
    Level = run_.Speed;
    ShowPlayPanel();
    SetTitle(QStringLiteral("　　[例文%1, %2, レベル%3]")
                 .arg(run_.Text)
                 .arg(CKanaHiroiGame::RowName(run_.Row))
                 .arg(run_.Speed));
    PrepareStart(run_.Row);
    // Texts are numbered from 1 and stored from 0, so text 3 is entry 2. With no store, or a
    // number past the end, the run gets an empty string. A Text of 0 would wrap to a huge index
    // and fail the same check.
    const size_t line = static_cast<size_t>(run_.Text - 1);
    const QString text = texts_ && line < texts_->Texts.size()
                             ? QString::fromStdString(texts_->Texts[line])
                             : QString();
    Playing = true;
    Run.Begin(text, run_.Row, run_.Speed);
}

void TFormPlayKanaHiroi::FinishPlay() {
    Playing = false;
    const CKanaHiroiGame& g = Run.Game();
    // Count is known only from the game, which has worked through the text by now.
    Count = g.Count();
    Correct = g.Hits();
    const int score = g.Score();
    ShowKekka();
    PanelTensuu->SetCaption(QString::asprintf("%d点", score));
    ShowOutputPanel();
    // The bytes hold text, row and speed, each less one: text 2, row 3, speed 1 is saved as 1, 2,
    // 0. The row stands where other exercises put their level. No time is kept.
    SaveResult(TrainingID, static_cast<uint16_t>(score), 0, static_cast<uint8_t>(run_.Text - 1),
               static_cast<uint8_t>(run_.Row - 1), static_cast<uint8_t>(run_.Speed - 1));
}

}  // namespace holm
