#pragma once
// A row of 10 level buttons that behave like radio buttons.
#include "client/components/Labelbuttonselect.h"
#include "client/components/_framebase.h"

namespace client {

class TFrame10Select : public TFrameBase {
    Q_OBJECT
public:
    explicit TFrame10Select(QWidget* owner = nullptr, const QString& name = QString());

    void SetSelect(int n) { Select.Select(n); }
    void SetCaptions(const QString& prefix) { Select.SetCaptions(prefix); }
    void LabelButtonMouseDown(TLabelButton* sender, Qt::MouseButton button, int x, int y);

    CLabelButtonSelect Select;
};

}  // namespace client
