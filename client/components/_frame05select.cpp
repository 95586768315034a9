#include "client/components/_frame05select.h"

#include "client/components/Labelbutton.h"

namespace client {

TFrame05Select::TFrame05Select(QWidget* owner, const QString& name)
    : TFrameBase(owner, name.isEmpty() ? QStringLiteral("Frame05Select") : name) {
    BuildSelectButtons(this, 5, 0, Select);
}

void TFrame05Select::LabelButtonMouseDown(TLabelButton* sender, Qt::MouseButton button, int, int) {
    if (button == Qt::LeftButton) Select.Select(sender->Tag);
}

}  // namespace client
