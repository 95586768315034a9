#pragma once
// The screen on which staff compose one training menu: name, note, whether
// it is offered, and the ordered items. Docked by the menu list (recommended
// menus) and by the user screen's "指導内容" tab (a patient's own menu); it
// stores and deletes by itself and reports nothing back.
#include <functional>
#include <string>

#include "manager/content/Dbtrainingmenu.h"
#include "manager/shell/_formbase.h"

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;

namespace manager {

class TFormTrainingDetail : public TFormBase {
    Q_OBJECT
public:
    explicit TFormTrainingDetail(QWidget* owner = nullptr);

    static constexpr int Width = 628;
    static constexpr int Height = 348;

    QGroupBox* GroupBox1;
    QLineEdit* EditName;
    QCheckBox* CheckUsed;
    QPlainTextEdit* MemoNote;
    QTreeWidget* ListTraining;
    QPushButton* ButtonUp;
    QPushButton* ButtonDown;
    QPushButton* ButtonAdd;
    QPushButton* ButtonMod;
    QPushButton* ButtonRmv;
    QPushButton* BitBtnIns;
    QPushButton* BitBtnUpd;
    QPushButton* BitBtnDel;
    QPushButton* BitBtnDefTrainingMenu;

    int Attribute = 0;
    std::string GroupID;
    std::string PatientID;
    std::string LoadedSortNo;

    // False when the menu could not be read (the failure is shown).
    bool LoadTrainingMenu(int attribute, const std::string& groupId,
                          const std::string& patientUserId);
    void UpdateRowButtons();
    bool ValidateMenu();

    void ButtonAddClick();
    void ButtonModClick();
    void ButtonRmvClick();
    void MoveRow(int step);
    void BitBtnDefTrainingMenuClick();
    void BitBtnInsClick();
    void BitBtnUpdClick();
    // Asks, stores the menu on the screen in one transaction and reloads it.
    void StoreMenu(const char* question,
                   const std::function<std::string(CDBTrainingMenu&, const CTrainingMenu&)>& store);
    void BitBtnDelClick();

    // The menu as the screen holds it, ready for storing.
    CTrainingMenu MenuOnScreen() const;

private:
    int SelectedRow() const;
    bool noteCrLf_ = false;  // the loaded note's lines end in CR LF
    bool loadedUsed_ = true;
    bool copiedDefault_ = false;  // a default menu replaced the name, the note and the items
};

}  // namespace manager
