#pragma once
// The page-number pad of the reading exercises.
#include <cstdint>

#include "client/components/_framebase.h"

namespace client {

class TPanel;

class TFramePageSelect : public TFrameBase {
    Q_OBJECT
public:
    explicit TFramePageSelect(QWidget* owner = nullptr, const QString& name = QString());

    void SetMaxPage(int n);
    void SetPage(int n);
    int Page() const { return page_; }
    int MaxPage() const { return maxPage_; }

    void LabelButtonNumClick(TLabelButton* sender);
    void LabelButtonBSClick();

    TPanel* PanelDisplay;
    TPanel* LabelPageMax;
    TLabelButton* LabelButtonNum[10];  // index = digit
    TLabelButton* LabelButtonBS;
    TLabelButton* LabelButtonOK;
    TLabelButton* LabelButtonCancel;
    TLabelButton* LabelButtonTopPage;
    TLabelButton* LabelButtonLastPage;

private:
    void Refresh();

    int32_t page_ = 0;
    int32_t maxPage_ = 0;
};

}  // namespace client
