#pragma once
// Free training: four pages of up to eight trainings, each opened in free mode.
#include <QString>

#include "client/_formbasemenu.h"
#include "client/components/Labelbuttonselect.h"

class QLabel;

namespace client {

class TLabelButton;
class TPanel;

struct TrainingMenuSlot {
    const char* ScreenName;  // null: the slot is empty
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
    explicit TFormMenuPlay(QWidget* owner);

    void ShowMenuPage(int page);
    void LabelButtonMenuClick(TLabelButton* sender);
    void LabelButtonPageClick(TLabelButton* sender);
    // The screen name a training button carries.
    QString ScreenNameOf(const TLabelButton* button) const;

    QLabel* LabelComment;
    TPanel* PanelTitle1;
    TPanel* PanelTitle2;
    TLabelButton* MenuButtons[8];
    TLabelButton* PageButtons[4];
    CLabelButtonSelect PageSelect;
    int32_t Page = 0;

protected:
    void FormShow() override;
};

}  // namespace client
