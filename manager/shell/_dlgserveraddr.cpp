/*
 * Modal dialog that lets the user edit the name of the database server and hands it back without
 * storing it. The OK handler runs CheckServerName on the typed text: a refused name gets a message
 * and leaves the dialog open, a good one sets Accepted and closes it. The caller fills EditIPAddr
 * before exec() and reads it afterwards, once Accepted is true.
 */
#include "manager/shell/_dlgserveraddr.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "manager/shell/_datamodulemsg.h"
#include "platform/Fonts.h"
#include "platform/TextLimit.h"

namespace manager {

const char* const TDlgServerAddr::kControlCharMessage =
    "「サーバー名」に改行などの制御文字があります。\n制御文字を取り除いてください。";

TDlgServerAddr::TDlgServerAddr(QWidget* owner) : QDialog(owner) {
    setObjectName("DlgServerAddr");
    setWindowTitle(QStringLiteral("データベースサーバー設定"));
    setFixedSize(346, 119);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(240, 255, 255));
    setPalette(pal);
    setFont(platform::MakeFont(QStringLiteral("ＭＳ Ｐゴシック"), -12));

    GroupBox1 = new QGroupBox(this);
    GroupBox1->setObjectName("GroupBox1");
    GroupBox1->setGeometry(8, 4, 330, 64);
    Label1 = new QLabel(QStringLiteral("サーバー名"), GroupBox1);
    Label1->setObjectName("Label1");
    Label1->setGeometry(16, 24, 70, 20);
    EditIPAddr = new QLineEdit(GroupBox1);
    EditIPAddr->setObjectName("EditIPAddr");
    EditIPAddr->setGeometry(90, 22, 224, 22);
    // A stored name longer than what may be typed is shown and given back whole.
    platform::LimitTextField(EditIPAddr, {.Max = 32, .Name = QStringLiteral("サーバー名")});
    // With input methods off the name is typed directly, without a conversion step.
    EditIPAddr->setAttribute(Qt::WA_InputMethodEnabled, false);

    BitBtnSet = new QPushButton(QStringLiteral("OK"), this);
    BitBtnSet->setObjectName("BitBtnSet");
    BitBtnSet->setGeometry(160, 80, 84, 28);
    BitBtnSet->setDefault(true);
    BitBtnCancel = new QPushButton(QStringLiteral("キャンセル"), this);
    BitBtnCancel->setObjectName("BitBtnCancel");
    BitBtnCancel->setGeometry(252, 80, 84, 28);
    connect(BitBtnSet, &QPushButton::clicked, this, [this] { ButtonSetClick(); });
    connect(BitBtnCancel, &QPushButton::clicked, this, [this] { ButtonCancelClick(); });
    // Escape rejects the dialog, which is the cancel button's effect.
}

// The trimming only decides whether something is left; the text itself is not changed. So " db1 "
// passes and keeps its blanks for the caller, while a tab before db1 passes the first test and is
// refused by the later loop, which covers the whole name.
bool TDlgServerAddr::CheckServerName() {
    const QString name = EditIPAddr->text();
    // blanks and control characters count as nothing at either end
    qsizetype b = 0, e = name.size();
    while (b < e && name[b].unicode() <= 0x20) ++b;
    while (e > b && name[e - 1].unicode() <= 0x20) --e;
    // An empty field and one of three blanks both end here, the latter with b and e at 3.
    if (b == e) {
        Msg().ShowValidation({"E085"});
        return false;
    }
    // A line break would write further lines into the data source.
    for (const QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) {
            Msg().ShowMsg(kControlCharMessage);
            return false;
        }
    return true;
}

void TDlgServerAddr::ButtonSetClick() {
    if (!CheckServerName()) return;
    Accepted = true;
    accept();
}

void TDlgServerAddr::ButtonCancelClick() { reject(); }

}  // namespace manager
