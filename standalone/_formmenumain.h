#pragma once
// The main menu: into the training menu and the results (the profile button is not offered).
#include "standalone/_formbasemenu.h"

class QLabel;

namespace client {
class TLabelButton;
}

namespace holm {

class TFormMenuMain : public TFormBaseMenu {
    Q_OBJECT
public:
    explicit TFormMenuMain(QWidget* owner);

    void LabelButtonMenuClick(client::TLabelButton* sender);

    QLabel* Label1;
    client::TLabelButton* LabelButtonMenu1;
    client::TLabelButton* LabelButtonMenu2;
    client::TLabelButton* LabelButtonMenu3;
};

}  // namespace holm
