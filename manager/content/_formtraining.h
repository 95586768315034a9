#pragma once
// The training-management screen: the recommended menus in the order they
// are offered, and the menu editor docked in place of the list.
#include <string>
#include <vector>

#include "manager/content/Dbtrainingmenu.h"
#include "manager/shell/_formbase.h"

class QPushButton;
class QTabBar;
class QTreeWidget;

namespace manager {

class TFormTrainingDetail;

class TFormTraining : public TFormBase {
    Q_OBJECT
public:
    explicit TFormTraining(QWidget* owner = nullptr);
    ~TFormTraining() override;

    QTabBar* TabTraining;
    QWidget* PanelList;
    QTreeWidget* ListTraining;
    QWidget* PanelDetail;
    QPushButton* BitBtnAdd;
    QPushButton* BitBtnSelect;
    QPushButton* BitBtnBack;
    QPushButton* BitBtnUp;
    QPushButton* BitBtnDown;

    int Mode = 1;  // 1 list, 2 new menu, 3 existing menu
    int Attribute = 1;
    std::string GroupID;
    TFormTrainingDetail* Detail = nullptr;

    void ShowTrainingMenus(int mode);
    void UpdateListButtons();
    void SwapSortNo(int groupId1, int sortNo1, int groupId2, int sortNo2);
    void ListTrainingDblClick();
    void MoveSelected(int step);

private:
    int SelectedRow() const;
    std::vector<CTrainingMenuListRow> rows_;  // the list's rows, by position
};

}  // namespace manager
