#pragma once
// How the real message boxes of the seam (MessageBox.h) look. Desktop programs
// keep the style's own; the training client, a touch screen for elderly
// people, sets its large text and finger-sized buttons.
#include <QFont>
#include <QSize>
#include <QString>
#include <memory>

#include "platform/MessageBox.h"

class QMessageBox;
class QWidget;

namespace platform {

struct MessageBoxLook {
    bool Custom = false;  // false: the style's font and buttons
    QFont TextFont;
    QFont ButtonFont;
    QSize MinButton;
};
void SetMessageBoxLook(const MessageBoxLook& look);
const MessageBoxLook& CurrentMessageBoxLook();

// The box ShowMessageBox shows, built but not shown (to look at it).
std::unique_ptr<QMessageBox> MakeMessageBox(QWidget* parent, const QString& text,
                                            const QString& caption, MsgIcon icon = MsgIcon::None,
                                            MsgButtons buttons = MsgButtons::Ok,
                                            MsgDefault defaultButton = MsgDefault::First);

}  // namespace platform
