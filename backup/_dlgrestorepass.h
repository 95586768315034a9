#pragma once
// Asks for the restore access code before any restore.
#include <QDialog>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

namespace backup {

class TDlgRestorePass : public QDialog {
    Q_OBJECT
public:
    // accessCodeHash: the installation's access code as an Argon2id hash;
    // empty (or not a hash) accepts no code at all.
    TDlgRestorePass(QWidget* owner, std::string accessCodeHash);

    QLabel* Label2;
    QLineEdit* EditPassword;
    QPushButton* BitBtnOk;
    QPushButton* BitBtnCancel;

    int Accepted = 0;

public slots:
    void BitBtnOkClick();
    void BitBtnCancelClick();

private:
    std::string accessCodeHash_;
};

}  // namespace backup
