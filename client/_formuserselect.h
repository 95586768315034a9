#pragma once
// Lets a staff member pick the patient for guided training or self study.
#include <cstdint>

#include "client/_formbase.h"
#include "client/components/Labelbuttonselect.h"

namespace client {

class TLabelButton;
class TPanel;

class TFormUserSelect : public TFormBase {
    Q_OBJECT
public:
    static constexpr int PageSize = 24;
    explicit TFormUserSelect(QWidget* owner);

    void ShowUserPage();
    void BtnIndexClick(TLabelButton* sender);
    void BtnUserNameClick(TLabelButton* sender);
    void BtnPagePrevClick();
    void BtnPageNextClick();
    void BtnEnterClick();
    void BtnCancelClick();

    TPanel* PanelIndexList;
    TLabelButton* IndexButtons[12];  // 全員, あ ... わ, 他 in registry order
    TPanel* PanelNameList;
    TLabelButton* NameButtons[PageSize];
    TLabelButton* BtnPagePrev;
    TLabelButton* BtnPageNext;
    TLabelButton* BtnEnter;
    TLabelButton* BtnCancel;

    CLabelButtonSelect IndexSelect;
    CLabelButtonSelect NameSelect;
    int32_t PageUserIDs[PageSize] = {};
    int32_t TotalCount = 0;
    int32_t ShownCount = 0;
    int32_t Page = 0;
    int32_t PageCount = 0;
    int32_t KanaRow = 0;

protected:
    // Names shown with "〓" were told once since the screen was shown.
    bool SubstitutionTold = false;

    void FormShow() override;
};

}  // namespace client
