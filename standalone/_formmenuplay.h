#pragma once
// The training menu of the stand-alone trainer: four pages of up to eight
// trainings; a training button posts its menu tag to the host window.
#include <cstdint>

#include "client/components/Labelbuttonselect.h"
#include "standalone/_formbasemenu.h"

class QLabel;

namespace client {
class TLabelButton;
class TPanel;
}  // namespace client

namespace holm {

struct TrainingMenuSlot {
    int32_t Tag;  // 0: the slot is empty
    const char* Caption;
    const char* Hint;
};

struct TrainingMenuPage {
    const char* Heading1;
    const char* Heading2;
    TrainingMenuSlot Slots[8];
};

extern const TrainingMenuPage TrainingMenuTable[4];
// The page shown last, kept for the life of the process.
extern int32_t LastMenuPage;

class TFormMenuPlay : public TFormBaseMenu {
    Q_OBJECT
public:
    static constexpr int PageTagBase = 100;  // page buttons: 101 ... 104

    explicit TFormMenuPlay(QWidget* owner);

    void ShowMenuPage(int page);
    void LabelButtonMenuClick(client::TLabelButton* sender);
    void LabelButtonPageClick(client::TLabelButton* sender);

    QLabel* LabelComment;
    client::TPanel* PanelTitle1;
    client::TPanel* PanelTitle2;
    client::TLabelButton* MenuButtons[8];
    client::TLabelButton* PageButtons[4];
    client::CLabelButtonSelect PageSelect;
    int32_t Page = 0;

protected:
    void FormShow() override;
};

}  // namespace holm
