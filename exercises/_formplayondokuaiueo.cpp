/*
 * Shows the kana chart for reading aloud and saves the run without scoring it. In group mode the
 * save happens on the exit button or the next-training command; otherwise closeEvent does it, so
 * the two ways never save the same run twice.
 */
#include "exercises/_formplayondokuaiueo.h"

#include <QCloseEvent>

#include "client/Dbforminfo.h"
#include "client/components/Labelbutton.h"
#include "client/components/Panel.h"

namespace client {

TFormPlayOndokuAiueo::TFormPlayOndokuAiueo(QWidget* owner) : TFormBasePlay(owner) {
    setObjectName(QStringLiteral("FormPlayOndokuAiueo"));
    SetCaption(QStringLiteral("【音読あいうえお】 トレーニング"));
    BuildPages(this, PanelPageInput, PanelPagePlay, PageColor);
    // This handler takes the place of the button's own, so FMouseUp is called first to keep its
    // normal behaviour.
    LabelButtonExit->OnMouseUp = [this](TLabelButton* s, Qt::MouseButton b, int x, int y) {
        s->FMouseUp(s, b, x, y);
        if (b == Qt::LeftButton) LabelButtonExitMouseUp();
    };
    // Drops the button's existing connections to this form; otherwise a click would run the
    // earlier action as well as ShowInputPage.
    disconnect(LabelButtonExplainNext, nullptr, this, nullptr);
    connect(LabelButtonExplainNext, &TLabelButton::clicked, this, [this] { ShowInputPage(); });
    SetExplainPicture(QStringLiteral(":/exercises/reading/aiueo.png"));
    SetTraining("OndokuAiueo");
    StoresConditions = false;
}

void TFormPlayOndokuAiueo::Register() {
    RegisterScreen(QStringLiteral("PlayOndokuAiueo"),
                   [](QWidget* owner) { return new TFormPlayOndokuAiueo(owner); });
}

void TFormPlayOndokuAiueo::BeginPlay() {
    if (GroupMode) {
        SetFunctionButton(1, CMD_NEXT_TRAINING, QStringLiteral("次の訓練"));
        SetConfirmText(1, QStringLiteral("次に移りますか？"));
    }
    Started = true;
    ShowChartPage();
}

void TFormPlayOndokuAiueo::LabelButtonExitMouseUp() {
    if (GroupMode) SaveResult();
    CloseScreen();
}

void TFormPlayOndokuAiueo::Command(int command) {
    if (command != CMD_NEXT_TRAINING) return;
    if (GroupMode) SaveResult();
    CloseScreen();
}

void TFormPlayOndokuAiueo::closeEvent(QCloseEvent* e) {
    if (!GroupMode && Started) SaveResult();
    // Cleared so that another close without a new start saves nothing.
    Started = false;
    SetFunctionButton(1, 0, QString());
    TFormBasePlay::closeEvent(e);
}

}  // namespace client
