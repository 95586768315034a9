#pragma once
// The screen shown right after a staff login.
#include "manager/shell/_formbase.h"

class QLabel;

namespace manager {

class TFormWelcome : public TFormBase {
    Q_OBJECT
public:
    explicit TFormWelcome(QWidget* owner = nullptr);
    void SetUserName(const std::string& name) override;

    QLabel* LabelUserName;

protected:
    void resizeEvent(QResizeEvent* event) override;
};

}  // namespace manager
