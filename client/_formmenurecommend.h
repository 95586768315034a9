#pragma once
// Up to five recommended training menus, each run as a training-menu run.
#include "client/_formbasemenu.h"

class QLabel;

namespace client {

class TLabelButton;

class TFormMenuRecommend : public TFormBaseMenu {
    Q_OBJECT
public:
    static constexpr int MenuCount = 5;
    explicit TFormMenuRecommend(QWidget* owner);

    void LabelButtonMenuClick(TLabelButton* sender);
    void OnChildClosed() override;

    QLabel* LabelComment;
    TLabelButton* MenuButtons[MenuCount];

protected:
    void FormShow() override;
};

}  // namespace client
