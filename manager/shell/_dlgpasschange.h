/*
 * Declares a modal-style form of three password fields whose contents control the OK button, with
 * a query on the shared connection that stores the new password hash.
 */
#pragma once
// The logged-in staff member changes the password.
#include <QDialog>

#include "manager/shell/Dbaccess.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace manager {

class TDlgPassChange : public QDialog {
    Q_OBJECT
public:
    explicit TDlgPassChange(QWidget* owner = nullptr);

    void UpdateOkButton();
    void EditPasswordChange();
    void BitBtnOKClick();

    QLineEdit* EditOldPassword;
    QLineEdit* EditNewPassword1;
    QLineEdit* EditNewPassword2;
    QPushButton* BitBtnOK;
    QPushButton* BitBtnCancel;
    CQuery QueryPasswd;
};

}  // namespace manager
