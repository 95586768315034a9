/*
 * Lets the logged-in staff member replace the password. Each edit in the three fields decides anew
 * whether OK is enabled. OK then checks the characters, compares the current password with the
 * hash held in DataModuleDB, asks for confirmation and stores the new hash in mst_User within a
 * transaction. The database module must exist by then, because the click handler uses it without a
 * test.
 */
#include "manager/shell/_dlgpasschange.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "manager/shell/Editfilter.h"
#include "manager/shell/_datamoduledb.h"
#include "manager/shell/_datamodulemsg.h"
#include "platform/Fonts.h"
#include "platform/Password.h"
#include "platform/TextLimit.h"

namespace manager {

TDlgPassChange::TDlgPassChange(QWidget* owner)
    : QDialog(owner), QueryPasswd(DataModuleDB ? &DataModuleDB->Database : nullptr) {
    setObjectName("DlgPassChange");
    setWindowTitle(QStringLiteral("パスワード変更"));
    setFixedSize(300, 150);
    setFont(platform::MakeFont(QStringLiteral("ＭＳ Ｐゴシック"), -12));
    // The fields share one handler, which reads all three and BitBtnOK. No text may therefore be
    // set here until the rest of the constructor has created them.
    auto addRow = [this](const char* name, const QString& caption, int top) {
        auto* l = new QLabel(caption, this);
        l->setGeometry(16, top + 2, 90, 20);
        auto* e = new QLineEdit(this);
        e->setObjectName(name);
        e->setGeometry(110, top, 170, 22);
        e->setEchoMode(QLineEdit::Password);
        CLetterDigitFilter::Install(e);
        connect(e, &QLineEdit::textChanged, this, [this] { EditPasswordChange(); });
        return e;
    };
    EditOldPassword = addRow("EditOldPassword", QStringLiteral("現パスワード"), 12);
    EditNewPassword1 = addRow("EditNewPassword1", QStringLiteral("新パスワード"), 42);
    EditNewPassword2 = addRow("EditNewPassword2", QStringLiteral("（再入力）"), 72);
    // Each holds only what the login panels' keyboards type, however it arrives.
    platform::LimitTextField(EditOldPassword,
                             platform::LoginTextLimit(QStringLiteral("現パスワード")));
    platform::LimitTextField(EditNewPassword1,
                             platform::LoginTextLimit(QStringLiteral("新パスワード")));
    platform::LimitTextField(EditNewPassword2,
                             platform::LoginTextLimit(QStringLiteral("（再入力）")));
    BitBtnOK = new QPushButton(QStringLiteral("OK"), this);
    BitBtnOK->setObjectName("BitBtnOK");
    BitBtnOK->setGeometry(110, 110, 80, 28);
    BitBtnOK->setDefault(true);
    BitBtnCancel = new QPushButton(QStringLiteral("キャンセル"), this);
    BitBtnCancel->setObjectName("BitBtnCancel");
    BitBtnCancel->setGeometry(200, 110, 80, 28);
    connect(BitBtnOK, &QPushButton::clicked, this, [this] { BitBtnOKClick(); });
    connect(BitBtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The fields start empty, so this first call leaves OK disabled.
    UpdateOkButton();
}

void TDlgPassChange::UpdateOkButton() {
    // The second entry needs no emptiness test, since it must equal a first one that is not empty.
    // With "abc1" and "abc" OK stays off until the final "1" is typed.
    BitBtnOK->setEnabled(!EditOldPassword->text().isEmpty() &&
                         !EditNewPassword1->text().isEmpty() &&
                         EditNewPassword2->text() == EditNewPassword1->text());
}

void TDlgPassChange::EditPasswordChange() { UpdateOkButton(); }

void TDlgPassChange::BitBtnOKClick() {
    TDataModuleDB& dm = *DataModuleDB;
    const std::string current = EditOldPassword->text().toStdString();
    // Checked again here: a password holds only what a login panel can type.
    if (!platform::IsLoginText(EditNewPassword1->text()) ||
        !platform::IsLoginText(EditNewPassword2->text())) {
        // Returning here skips accept(), so the dialog stays open with its entries.
        Msg().ShowMsg(std::string("「新パスワード」は半角の英字と数字で入力してください。"));
        return;
    }
    // Only Mismatch refuses; any other result of the check goes on to the question.
    if (platform::VerifyPassword(current, dm.Passwd) == platform::PasswordCheck::Mismatch) {
        Msg().ShowMsg("E041");
    } else if (Msg().ShowMsg("Q041") == mrYes) {
        try {
            // Hashing comes before the transaction, so a failure here is reported with nothing to
            // roll back.
            const std::string stored =
                platform::HashPassword(EditNewPassword1->text().toStdString());
            // QueryPasswd runs on this same Database, which puts the update inside the
            // transaction.
            dm.Database.StartTransaction();
            QueryPasswd.Close();
            QueryPasswd.SQL = "UPDATE mst_User SET Passwd = ? WHERE UserID = CAST(? AS integer)";
            QueryPasswd.SetParams({stored, dm.UserID});
            QueryPasswd.ExecSQL();
            if (dm.Database.InTransaction()) dm.Database.Commit();
            // the login record follows the change, so a second change works
            dm.Passwd = stored;
            Msg().ShowMsg("I012");
        } catch (...) {
            // The connection is shared with the other screens, so a transaction must not stay open
            // after a failure.
            if (dm.Database.InTransaction()) {
                try {
                    dm.Database.Rollback();
                } catch (...) {
                }
            }
            // An error from Rollback is swallowed above. Once that inner handler has ended,
            // current_exception is again the failure that stopped the update, and that is the one
            // reported.
            ShowErrorFor(std::current_exception());
        }
    }
    accept();  // the button closes the dialog in every case
}

}  // namespace manager
