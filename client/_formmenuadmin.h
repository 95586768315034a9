#pragma once
// The staff menu: guided training, self study and fingerprint enrolment.
#include "client/_formbasemenu.h"

class QLabel;

namespace client {

class TLabelButton;
class TPanel;

class TFormMenuAdmin : public TFormBaseMenu {
    Q_OBJECT
public:
    explicit TFormMenuAdmin(QWidget* owner);

    void LabelButtonTeachTrainingClick();
    void LabelButtonSelfTrainingClick();
    void LabelButtonFingerClick();
    void OnChildClosed() override;

    TPanel* ShapeUserName;
    QLabel* LabelUserInfo;
    QLabel* LabelComment;
    TLabelButton* LabelButtonTeachTraining;
    TLabelButton* LabelButtonSelfTraining;
    TLabelButton* LabelButtonFinger;
    // How many runs wait on this machine for the server; hidden when none.
    QLabel* LabelUnsent;
    int32_t MenuState = 0;
    void ShowUnsent();

protected:
    // Closing the client during a guided training ends it as 指導終了 does.
    void closeEvent(QCloseEvent* e) override;

private:
    void OpenUserSelect(bool teach);
    void OpenPatientMenu(bool teach);
    // Completes the running session's row, or removes it when no run was saved.
    void EndSessionRow();
};

}  // namespace client
