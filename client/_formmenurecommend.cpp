/*
 * Offers the recommended training groups held in CDBMain's PlayParam, one button per group. The
 * constructor makes five buttons without captions, and FormShow fills or hides them from the
 * current groups each time it runs. A click starts the chosen group as a TFormGroupPlay, and
 * OnChildClosed brings this menu back.
 */
#include "client/_formmenurecommend.h"

#include "client/Dbmain.h"
#include "client/Screenparts.h"
#include "client/components/Labelbutton.h"
#include "exercises/_formgroupplay.h"

namespace client {

TFormMenuRecommend::TFormMenuRecommend(QWidget* owner) : TFormBaseMenu(owner) {
    setObjectName(QStringLiteral("FormMenuRecommend"));
    SetCaption(QStringLiteral("【推奨トレーニング】 メニュー"));
    resize(924, 628);
    LabelComment =
        MakeScreenLabel(this, QStringLiteral("LabelComment"),
                        QStringLiteral("トレーニングを選択してください。"), 20, 14, 884, 56);
    for (int i = 0; i < MenuCount; ++i) {
        TLabelButton* b = MakeScreenButton(this, QStringLiteral("LabelButtonMenu%1").arg(i + 1),
                                           QString(), 162, 86 + i * 96, 600, 84, 47974);
        b->Tag = i + 1;
        BindHint(b);
        connect(b, &TLabelButton::clicked, this, [this, b] { LabelButtonMenuClick(b); });
        MenuButtons[i] = b;
    }
}

void TFormMenuRecommend::FormShow() {
    SetFunctionButton(0, CMD_BACK, QStringLiteral("戻る"));
    CDBPlayParam& params = CDBMain::Instance()->PlayParam;
    const int n = params.GetRecommendGroupCount();
    for (int i = 0; i < MenuCount; ++i) {
        // With two groups, buttons 1 and 2 are filled and 3 to 5 hidden; with seven, the last two
        // get no button.
        if (i < n) {
            const CPlayParamGroup* g = params.GetRecommendGroup(i);
            MenuButtons[i]->SetCaption(QString::fromStdString(g->Name));
            MenuButtons[i]->Hint = QString::fromStdString(g->Note);
            MenuButtons[i]->show();
        } else {
            MenuButtons[i]->hide();
        }
    }
}

void TFormMenuRecommend::LabelButtonMenuClick(TLabelButton* sender) {
    const int t = sender->Tag;
    if (t <= 0) return;
    // Tags start at 1 and groups at 0, so the third button asks for group 2. The group is looked
    // up again at the click, and a null result leaves the menu as it is.
    CPlayParamGroup* g = CDBMain::Instance()->PlayParam.GetRecommendGroup(t - 1);
    if (!g) return;
    auto* run = new TFormGroupPlay(this, g);
    run->SetCaption(QString::fromStdString(g->Name));
    ChildScreen.AttachScreen(parentWidget(), run, false);
    hide();
}

void TFormMenuRecommend::OnChildClosed() {
    show();
    SetFunctionButton(0, CMD_BACK, QStringLiteral("戻る"));
}

}  // namespace client
