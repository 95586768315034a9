/*
 * Asks for the access code and checks it against the hash handed to the constructor. The caller
 * runs exec() and then reads Accepted, which becomes 1 only after a match. Cancel, Escape and the
 * close box leave it 0, while a wrong code keeps the dialog open for another try.
 */
#include "backup/_dlgrestorepass.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/Colors.h"
#include "platform/Fonts.h"
#include "platform/MessageBox.h"
#include "platform/Password.h"

namespace backup {

// The hash is moved into the dialog, which checks each attempt against it.
TDlgRestorePass::TDlgRestorePass(QWidget* owner, std::string accessCodeHash)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint),
      accessCodeHash_(std::move(accessCodeHash)) {
    setObjectName("DlgRestorePass");
    setWindowTitle(QStringLiteral("ソルヴァーネ"));
    setModal(true);
    setFixedSize(309, 107);
    setFont(platform::MakeFont(QStringLiteral("ＭＳ Ｐゴシック"), -12));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, platform::FromTColor(platform::clBtnFace));
    setPalette(pal);

    Label2 = new QLabel(QStringLiteral("リストアを実行するにはパスワードを入力してください"), this);
    Label2->setObjectName("Label2");
    Label2->setGeometry(17, 12, 280, 16);

    EditPassword = new QLineEdit(this);
    EditPassword->setObjectName("EditPassword");
    EditPassword->setGeometry(17, 34, 274, 21);
    EditPassword->setMaxLength(20);
    EditPassword->setEchoMode(QLineEdit::Password);
    // With no input method, keys arrive as plain characters and are not composed into Japanese
    // text.
    EditPassword->setAttribute(Qt::WA_InputMethodEnabled, false);

    BitBtnOk = new QPushButton(QStringLiteral("OK"), this);
    BitBtnOk->setObjectName("BitBtnOk");
    BitBtnOk->setGeometry(120, 70, 81, 25);
    BitBtnOk->setDefault(true);
    BitBtnOk->setAutoDefault(true);

    BitBtnCancel = new QPushButton(QStringLiteral("キャンセル"), this);
    BitBtnCancel->setObjectName("BitBtnCancel");
    BitBtnCancel->setGeometry(210, 70, 81, 25);
    // Without autoDefault, Cancel does not become the default button on focus, so Enter still
    // presses OK.
    BitBtnCancel->setAutoDefault(false);

    connect(BitBtnOk, &QPushButton::clicked, this, &TDlgRestorePass::BitBtnOkClick);
    connect(BitBtnCancel, &QPushButton::clicked, this, &TDlgRestorePass::BitBtnCancelClick);
    EditPassword->setFocus();
}

void TDlgRestorePass::BitBtnOkClick() {
    // An empty or malformed hash ends the test below before VerifyPassword is called. Past that,
    // each result but Mismatch counts as a match, so a new PasswordCheck value needs a decision
    // here.
    const std::string typed = EditPassword->text().toStdString();
    // Only a stored hash can match (one made from the code as typed, by an
    // older hashing tool, too); the check itself runs in constant time.
    const bool ok =
        platform::IsPasswordHash(accessCodeHash_) &&
        platform::VerifyPassword(typed, accessCodeHash_) != platform::PasswordCheck::Mismatch;
    if (ok) {
        Accepted = 1;
        accept();
        return;
    }
    // Neither accept() nor reject() runs on this path, so exec() goes on and Accepted stays 0.
    platform::ShowMessageBox(this, QStringLiteral("パスワードを確認してください。"),
                             QStringLiteral("ソルヴァーネ"), platform::MsgIcon::Error);
    EditPassword->clear();
    EditPassword->setFocus();
}

// Escape takes this road too (QDialog::reject).
void TDlgRestorePass::BitBtnCancelClick() { reject(); }

}  // namespace backup
