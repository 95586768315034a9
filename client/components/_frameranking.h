#pragma once
// The top-five ranking of the result page.
#include <QWidget>

#include "client/Playresult.h"
#include "client/components/Fullsize.h"

namespace client {

class TPanel;

class TFrameRanking : public QWidget, public IFullSizePart {
    Q_OBJECT
public:
    explicit TFrameRanking(QWidget* owner = nullptr, const QString& name = QString());

    void ShowRanking(int count, const RankingRow rows[5], const PlayResult& current, bool showScore,
                     bool showTime);
    // The run just made was not stored: the title says why it is not ranked.
    void ShowNotSaved();
    // The run waits on this machine for the server.
    void ShowKept();

    // Upright the same table, at no less than its landscape size.
    const CFullSizeLayout& FullSizeLayout() const override { return layout_; }

    static constexpr uint32_t CurrentRowColor = 255;     // red
    static constexpr uint32_t OtherRowColor = 0x800000;  // navy

    TPanel* PanelRankTitle;
    TPanel* PanelRankNo[5];
    TPanel* PanelRankTensuu[5];
    TPanel* PanelRankTimeMS[5];
    TPanel* PanelRankDate[5];
    TPanel* PanelRankTime[5];

private:
    CFullSizeLayout layout_;
};

}  // namespace client
