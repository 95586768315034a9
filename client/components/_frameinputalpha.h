#pragma once
// Letter and digit keyboard that edits its own text (login ID, password).
#include <QString>
#include <vector>

#include "client/components/_framebase.h"

namespace client {

class TPanel;

class TFrameInputAlpha : public TFrameKeyboard {
    Q_OBJECT
public:
    explicit TFrameInputAlpha(QWidget* owner = nullptr, const QString& name = QString());

    void SetText(const QString& text);
    QString GetText() const { return text_; }
    void SetPasswordMode(bool on) { passwordMode_ = on; }
    bool CanType() const { return canType_; }

    void BtnAlphaClick(TLabelButton* sender);
    void BtnBSClick();
    void UpdateDisplay();

    TPanel* PanelAlphaMain;
    TPanel* PanelDisplay;
    TLabelButton* BtnBS;
    TLabelButton* BtnEnter;
    TLabelButton* LabelButton1;  // cancel
    std::vector<TLabelButton*> CharKeys;

private:
    int maxLength_ = 20;
    bool canType_ = true;
    bool passwordMode_ = false;
    QString text_;
};

}  // namespace client
