#include "client/components/_frame20select.h"

#include "client/components/Labelbutton.h"

namespace client {

TFrame20Select::TFrame20Select(QWidget* owner, const QString& name)
    : TFrameBase(owner, name.isEmpty() ? QStringLiteral("Frame20Select") : name) {
    BuildSelectButtons(this, 20, 16, Select);
}

void TFrame20Select::LabelButtonMouseDown(TLabelButton* sender, Qt::MouseButton button, int, int) {
    if (button == Qt::LeftButton) Select.Select(sender->Tag);
}

}  // namespace client
