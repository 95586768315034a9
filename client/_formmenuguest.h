#pragma once
// The guest's menu: free training only.
#include "client/_formbasemenu.h"

class QLabel;

namespace client {

class TLabelButton;

class TFormMenuGuest : public TFormBaseMenu {
    Q_OBJECT
public:
    explicit TFormMenuGuest(QWidget* owner);
    void LabelButtonMenuClick(TLabelButton* sender);

    QLabel* LabelComment;
    TLabelButton* LabelButtonMenu1;
};

}  // namespace client
