#pragma once
// A row of 5 level buttons that behave like radio buttons.
#include "client/components/Labelbuttonselect.h"
#include "client/components/_framebase.h"

namespace client {

class TFrame05Select : public TFrameBase {
    Q_OBJECT
public:
    explicit TFrame05Select(QWidget* owner = nullptr, const QString& name = QString());

    void SetSelect(int n) { Select.Select(n); }

    void LabelButtonMouseDown(TLabelButton* sender, Qt::MouseButton button, int x, int y);

    CLabelButtonSelect Select;
};

}  // namespace client
