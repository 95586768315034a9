/*
 * Keeps the chosen button of a row in SelectedColor: Select recolours the old and the new choice,
 * then reports the new index.
 */
#include "client/components/Labelbuttonselect.h"

#include "client/components/Labelbutton.h"

namespace client {

void CLabelButtonSelect::Add(TLabelButton* button) {
    Buttons.push_back(button);
    button->SetShadowColor(0);
}

TLabelButton* CLabelButtonSelect::Button(int n) const {
    if (n < 1 || n > Count()) return nullptr;
    return Buttons[static_cast<size_t>(n - 1)];
}

// Select(0) clears the choice: Button(0) is null, so the old button turns grey and no other lights
// up.
void CLabelButtonSelect::Select(int n) {
    // Out-of-range indexes would point past the list; they select nothing new.
    if (n == Selected || n < 0 || n > Count()) return;
    if (TLabelButton* old = Button(Selected)) old->SetColor(UnselectedColor);
    if (TLabelButton* now = Button(n)) now->SetColor(SelectedColor);
    // Stored before OnSelect runs, so a handler that reads Selected sees the new index.
    Selected = n;
    if (OnSelect) OnSelect(n);
}

void CLabelButtonSelect::SetCaptions(const QString& prefix) {
    for (int i = 1; i <= Count(); ++i) Button(i)->SetCaption(prefix + QString::number(i));
}

}  // namespace client
