#include "client/components/_frame10select.h"

#include "client/components/Labelbutton.h"

namespace client {

TFrame10Select::TFrame10Select(QWidget* owner, const QString& name)
    : TFrameBase(owner, name.isEmpty() ? QStringLiteral("Frame10Select") : name) {
    BuildSelectButtons(this, 10, 0, Select);
}

void TFrame10Select::LabelButtonMouseDown(TLabelButton* sender, Qt::MouseButton button, int, int) {
    if (button == Qt::LeftButton) Select.Select(sender->Tag);
}

}  // namespace client
