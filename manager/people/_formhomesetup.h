#pragma once
// The institution screen: the list of institutions and one form for a new
// institution, an edit and a deletion.
#include <optional>
#include <set>
#include <string>

#include "manager/shell/Dbaccess.h"
#include "manager/shell/_formbase.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace manager {

enum HomeSetupState { hsList = 1, hsNew = 2, hsEdit = 3, hsDelete = 4 };

class TFormHomeSetup : public TFormBase {
    Q_OBJECT
public:
    explicit TFormHomeSetup(QWidget* owner = nullptr);
    ~TFormHomeSetup() override;

    QWidget* PanelList;
    QTreeWidget* ListHome;
    QPushButton* BitBtnIns;
    QPushButton* BitBtnUpd;
    QPushButton* BitBtnDel;
    QWidget* PanelDetail;
    QLabel* LabelDetailTitle;
    QLineEdit* EditCode;
    QLineEdit* EditName;
    QLineEdit* EditZip1;
    QLineEdit* EditZip2;
    QComboBox* ComboPrefecture;
    QLineEdit* EditAddress1;
    QLineEdit* EditAddress2;
    QLineEdit* EditTel;
    QLineEdit* EditFax;
    QPushButton* BitBtnExec;
    QPushButton* BitBtnBack;
    CQuery Query1;

    int State() const { return state_; }
    const std::string& SelectedID() const { return selectedId_; }

    void ChangeState(int state);
    void UpdateListButtons();
    bool ValidateInstitution();
    // The postal code as stored when neither part was edited, and its text to store.
    bool ZipAsStored() const;
    std::string ZipText() const;
    std::optional<std::string> StoredZip() const;  // NULL loaded and left alone: NULL
    void BitBtnExecClick();
    void ListHomeDblClick();

private:
    void LoadDetail();
    // A stored institution's field nobody edited (in 修正 and 削除).
    bool Unedited(const QLineEdit* e) const;
    // What a field stores: NULL as loaded when left alone, else its text (trimmed when edited).
    std::optional<std::string> Stored(const QLineEdit* e, bool trimmed = true) const;
    void SetFieldsEnabled(bool on);
    void ExecNew();
    void ExecEdit();
    void ExecDelete();

    int state_ = hsList;
    bool zipHyphen_ = true;                  // the loaded code had its hyphen
    std::set<const QLineEdit*> loadedNull_;  // fields whose stored value is NULL
    std::string selectedId_;
};

}  // namespace manager
