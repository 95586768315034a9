/*
 * Builds the start menu from a small table of buttons and turns a click on one of them into a
 * posted command. Each button carries its command number in Tag, so one handler serves all three
 * and needs no switch.
 */
#include "standalone/_formmenumain.h"

#include <QLabel>

#include "client/components/Labelbutton.h"
#include "platform/Fonts.h"

namespace holm {

TFormMenuMain::TFormMenuMain(QWidget* owner) : TFormBaseMenu(owner) {
    setObjectName(QStringLiteral("FormMenuMain"));
    Label1 = new QLabel(QStringLiteral("トレーニングを開始してください。"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(platform::MakeFont(QStringLiteral("ＭＳ Ｐゴシック"), -40));
    Label1->setStyleSheet(QStringLiteral("color: yellow; background: transparent;"));
    Label1->setGeometry(190, 48, 545, 40);

    const struct {
        const char* name;
        const char* caption;
        int tag;
        QRect rect;
        const char* hint;
        bool visible;
    } defs[3] = {
        {"LabelButtonMenu1", "トレーニング", 1, QRect(212, 192, 500, 120), "トレーニングを行います",
         true},
        {"LabelButtonMenu2", "成績を見る", 2, QRect(282, 464, 360, 80),
         "今までのトレーニングの成績を見ることができます", true},
        {"LabelButtonMenu3", "設定", 3, QRect(546, 376, 360, 80), "ユーザ設定を変更できます。",
         false},
    };
    // Collects the buttons in table order; the named members are taken from it after the loop, so
    // a changed row order also changes which button each member means.
    client::TLabelButton* buttons[3];
    for (int i = 0; i < 3; ++i) {
        auto* b = new client::TLabelButton(this, QString::fromUtf8(defs[i].name));
        b->SetCaption(QString::fromUtf8(defs[i].caption));
        b->Tag = defs[i].tag;
        b->setGeometry(defs[i].rect);
        b->SetColor(47974);
        b->SetFontColor(0xFFFFFF);
        b->setFont(platform::MakeFont(QStringLiteral("ＭＳ Ｐゴシック"), -50));
        b->Hint = QString::fromUtf8(defs[i].hint);
        // The third button is built and wired like the others but stays hidden, so its member is
        // still a valid pointer.
        b->setVisible(defs[i].visible);
        BindHint(b);
        connect(b, &client::TLabelButton::clicked, this, [this, b] { LabelButtonMenuClick(b); });
        buttons[i] = b;
    }
    LabelButtonMenu1 = buttons[0];
    LabelButtonMenu2 = buttons[1];
    LabelButtonMenu3 = buttons[2];
    // Qt stacks later children above earlier ones, so the message panel is lifted over the buttons
    // just made.
    PanelMessage->raise();
}

void TFormMenuMain::LabelButtonMenuClick(client::TLabelButton* sender) { PostCommand(sender->Tag); }

}  // namespace holm
