#pragma once
// The dialog in which the database server is set from the login panel.
#include <QDialog>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace manager {

class TDlgServerAddr : public QDialog {
    Q_OBJECT
public:
    explicit TDlgServerAddr(QWidget* owner = nullptr);

    bool CheckServerName();
    void ButtonSetClick();
    void ButtonCancelClick();

    QGroupBox* GroupBox1;
    QLabel* Label1;
    QLineEdit* EditIPAddr;
    QPushButton* BitBtnSet;
    QPushButton* BitBtnCancel;
    bool Accepted = false;

    // Refuses a name with a control character (a pasted line break).
    static const char* const kControlCharMessage;
};

}  // namespace manager
