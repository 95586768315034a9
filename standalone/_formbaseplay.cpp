#include "standalone/_formbaseplay.h"

#include "client/components/Labelbutton.h"
#include "client/components/Panel.h"
#include "platform/Fonts.h"
#include "platform/MessageBox.h"
#include "standalone/Dbmain.h"
#include "standalone/_framenextlevel.h"

namespace holm {

namespace {
client::TPanel* MakePagePanel(QWidget* parent, const QString& name) {
    auto* p = new client::TPanel(parent, name);
    p->SetColor(TFormBasePlay::PlayColor);
    p->setGeometry(0, 0, 924, 628);
    return p;
}
}  // namespace

TFormBasePlay::TFormBasePlay(QWidget* owner) : TFormBase(owner) {
    SetBackground(PlayColor);
    PanelInput = MakePagePanel(this, QStringLiteral("PanelInput"));
    LabelButtonStart = new client::TLabelButton(PanelInput, QStringLiteral("LabelButtonStart"));
    LabelButtonStart->SetCaption(QStringLiteral("スタート"));
    LabelButtonStart->Tag = 1;
    LabelButtonStart->setGeometry(362, 336, 200, 80);
    LabelButtonStart->SetColor(47974);
    LabelButtonStart->SetFontColor(0xFFFFFF);
    LabelButtonStart->setFont(platform::MakeFont(QStringLiteral("ＭＳ Ｐゴシック"), -40));
    LabelButtonStart->Hint = QStringLiteral("トレーニング");
    connect(LabelButtonStart, &client::TLabelButton::clicked, this,
            [this] { LabelButtonStartClick(); });

    PanelPlay = MakePagePanel(this, QStringLiteral("PanelPlay"));
    PanelPlay->hide();
    PanelOutput = MakePagePanel(this, QStringLiteral("PanelOutput"));
    PanelOutput->hide();
    PanelKekkaLabel = new client::TPanel(PanelOutput, QStringLiteral("PanelKekkaLabel"));
    PanelKekkaLabel->SetCaption(QStringLiteral("トレーニング結果"));
    PanelKekkaLabel->SetColor(33023);
    PanelKekkaLabel->SetFontColor(0xFFFFFF);
    PanelKekkaLabel->setFont(platform::MakeFont(QStringLiteral("ＭＳ Ｐゴシック"), -35));
    PanelKekkaLabel->setGeometry(22, 0, 880, 40);
}

void TFormBasePlay::BeginPlay() {}

void TFormBasePlay::LabelButtonStartClick() {
    PanelPlay->show();
    PanelInput->hide();
    BeginPlay();
}

void TFormBasePlay::ShowInputPanel() {
    PanelPlay->hide();
    PanelOutput->hide();
    PanelInput->show();
}

void TFormBasePlay::ShowPlayPanel() {
    PanelInput->hide();
    PanelOutput->hide();
    PanelPlay->show();
}

void TFormBasePlay::ShowOutputPanel() {
    PanelInput->hide();
    PanelPlay->hide();
    PanelOutput->show();
}

int TFormBasePlay::SaveResult(uint16_t trainingId, uint16_t score, uint32_t elapsedMs, uint8_t kind,
                              uint8_t level, uint8_t speed) {
    if (!Store) return -1;
    const int r = Store->User.AddResult(trainingId, score, elapsedMs, kind, level, speed, 0);
    if (r != 0)
        platform::ShowMessageBox(this, QStringLiteral("成績を保存できませんでした。"),
                                 QStringLiteral("エラー"), platform::MsgIcon::Error);
    return r;
}

void TFormBasePlay::RunNextLevelAction(int tag, int maxLevel,
                                       const std::function<void(int)>& showLevel) {
    PanelOutput->hide();
    switch (tag) {
        case TFrameLevelNext::TagRetry:
            BeginPlay();
            break;
        case TFrameLevelNext::TagLevelUp:
            if (Level < maxLevel) ++Level;
            showLevel(Level);
            BeginPlay();
            break;
        case TFrameLevelNext::TagSelectLevel:
            SetTitle(QString());
            ShowInputPanel();
            break;
        case TFrameLevelNext::TagQuit:
            PostCommand(HC_BACK);
            break;
        default:
            break;
    }
}

}  // namespace holm
