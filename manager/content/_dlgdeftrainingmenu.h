#pragma once
// The dialog from which the menu editor copies a default menu (attribute 4,
// seed rows no screen edits). It writes nothing.
#include <QDialog>

class QPushButton;
class QTreeWidget;

namespace manager {

class TDlgDefTrainingMenu : public QDialog {
    Q_OBJECT
public:
    explicit TDlgDefTrainingMenu(QWidget* owner = nullptr);

    QTreeWidget* ListDefTrainingMenu;
    QTreeWidget* ListTraining;
    QPushButton* BitBtnSet;
    QPushButton* BitBtnCancel;

    bool Chosen = false;

    void FormShow();
    void UpdateOkButton();
    void ListDefTrainingMenuSelectItem();

protected:
    void showEvent(QShowEvent* event) override;
};

}  // namespace manager
