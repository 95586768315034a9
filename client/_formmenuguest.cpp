/*
 * Builds the guest's menu, which has a single button leading to the free training menu. A click
 * opens that screen through ChildScreen under the same parent widget and then hides this form.
 */
#include "client/_formmenuguest.h"

#include "client/Screenparts.h"
#include "client/components/Labelbutton.h"

namespace client {

TFormMenuGuest::TFormMenuGuest(QWidget* owner) : TFormBaseMenu(owner) {
    setObjectName(QStringLiteral("FormMenuGuest"));
    SetCaption(QStringLiteral("【ゲスト】 メニュー"));
    resize(924, 628);
    LabelComment =
        MakeScreenLabel(this, QStringLiteral("LabelComment"),
                        QStringLiteral("トレーニングを開始してください。"), 20, 100, 884, 60);
    LabelButtonMenu1 =
        MakeScreenButton(this, QStringLiteral("LabelButtonMenu1"),
                         QStringLiteral("自由トレーニング"), 212, 240, 500, 110, 47974, 48);
    LabelButtonMenu1->Tag = 1;
    LabelButtonMenu1->Hint = QStringLiteral("自由に任意なトレーニングが行えます。");
    BindHint(LabelButtonMenu1);
    connect(LabelButtonMenu1, &TLabelButton::clicked, this,
            [this] { LabelButtonMenuClick(LabelButtonMenu1); });
    SetFunctionButton(0, CMD_BACK, QStringLiteral("戻る"));
}

void TFormMenuGuest::LabelButtonMenuClick(TLabelButton* sender) {
    // The constructor gives the button Tag 1, so its own clicks pass; a sender with a different
    // Tag opens nothing.
    if (sender->Tag != 1) return;
    ChildScreen.OpenScreen(this, parentWidget(), QStringLiteral("MenuPlay"), false);
    SetFunctionButton(0, CMD_BACK, QStringLiteral("戻る"));
    hide();
}

}  // namespace client
