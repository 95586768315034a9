#pragma once
// Digit pad that types into whatever control has the focus.
#include "client/components/_framebase.h"

namespace client {

class TPanel;

class TFrameInputDigit : public TFrameKeyboard {
    Q_OBJECT
public:
    explicit TFrameInputDigit(QWidget* owner = nullptr, const QString& name = QString());

    void LabelButton1Click(TLabelButton* sender);
    // Virtual-key code of a key's Tag: 0-9 the digits, 10 Backspace, 11 Enter.
    static int VirtualKeyOfTag(int tag);

    TPanel* PanelMain;
    TLabelButton* LabelButtonDigit[10];  // index = digit
    TLabelButton* LabelButtonBS;
    TLabelButton* LabelButtonEnter;
};

// Posts a key-down of a virtual-key code to the focused widget; nothing
// happens when no widget has the focus.
void InjectKeyDown(int virtualKey);

}  // namespace client
