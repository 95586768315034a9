#pragma once
// Kana keyboard that edits its own text.
#include <QString>
#include <vector>

#include "client/components/_framebase.h"

namespace client {

class TPanel;

class TFrameInputAiueo : public TFrameKeyboard {
    Q_OBJECT
public:
    explicit TFrameInputAiueo(QWidget* owner = nullptr, const QString& name = QString());

    void SetMaxLength(int n);
    QString GetText() const { return text_; }
    void Clear();
    bool CanType() const { return canType_; }

    void BtnAiueoClick(TLabelButton* sender);
    void BtnBSClick();
    void UpdateDisplay();

    TPanel* PanelDisplay;
    TLabelButton* BtnBS;
    TLabelButton* BtnEnter;
    std::vector<TLabelButton*> KanaKeys;  // every key that types its caption

private:
    int maxLength_ = 10;
    bool canType_ = true;
    QString text_;
};

}  // namespace client
