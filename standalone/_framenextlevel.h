#pragma once
// The four buttons at the end of a run: again, next level, choose a level, stop.
#include <cstdint>

#include "client/components/_framebase.h"

namespace client {
class TLabelButton;
}

namespace holm {

class TFrameLevelNext : public client::TFrameBase {
    Q_OBJECT
public:
    enum Tag { TagRetry = 1, TagLevelUp = 2, TagSelectLevel = 3, TagQuit = 4 };

    explicit TFrameLevelNext(QWidget* owner = nullptr, const QString& name = QString());

    void LabelButtonClick(client::TLabelButton* sender);
    void SetMaxLevel(int max);
    void SetLevel(int level);

    client::TLabelButton* LabelButton1;
    client::TLabelButton* LabelButton2;
    client::TLabelButton* LabelButton3;
    client::TLabelButton* LabelButton4;

    int32_t CurrentLevel = 1;
    int32_t MaxLevel = 10;
};

}  // namespace holm
