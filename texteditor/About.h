#pragma once
// The version box.
#include <QDialog>
#include <QIcon>

class QFrame;
class QLabel;
class QPushButton;

namespace tokedit {

// The program's icon: a page with lines of text, drawn rather than shipped.
QIcon TokeditIcon();

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);

    QFrame* Panel1 = nullptr;
    QLabel* ProgramIcon = nullptr;
    QLabel* ProductName = nullptr;
    QLabel* Version = nullptr;
    QPushButton* OKButton = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
};

extern TAboutBox* AboutBox;

}  // namespace tokedit
