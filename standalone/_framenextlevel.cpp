/*
 * Builds a row of four buttons and reports a press to the frame's listener as the button's tag. It
 * also keeps the current level within the maximum and turns the level-up button off once the top
 * is reached.
 */
#include "standalone/_framenextlevel.h"

#include "client/components/Labelbutton.h"

namespace holm {

namespace {
constexpr uint32_t ButtonColor = 47974;
constexpr uint32_t GreyColor = 8421504;
}  // namespace

TFrameLevelNext::TFrameLevelNext(QWidget* owner, const QString& name)
    : TFrameBase(owner, name.isEmpty() ? QStringLiteral("FrameLevelNext") : name) {
    setAutoFillBackground(false);  // the parent's colour shows through
    const struct {
        const char* name;
        const char* caption;
        int tag;
    } defs[4] = {{"LabelButton1", "もう一度", TagRetry},
                 {"LabelButton2", "レベル▲", TagLevelUp},
                 {"LabelButton3", "レベル選択", TagSelectLevel},
                 {"LabelButton4", "やめる", TagQuit}};
    client::TLabelButton* buttons[4];
    // A step of 208 leaves 8 between buttons 200 wide; the last spans 624 to 824, the frame's
    // width.
    for (int i = 0; i < 4; ++i) {
        auto* b =
            MakeButton(this, QString::fromUtf8(defs[i].name), QString::fromUtf8(defs[i].caption),
                       i * 208, 0, 200, 60, ButtonColor, 37);
        b->Tag = defs[i].tag;
        connect(b, &client::TLabelButton::clicked, this, [this, b] { LabelButtonClick(b); });
        buttons[i] = b;
    }
    LabelButton1 = buttons[0];
    LabelButton2 = buttons[1];
    LabelButton3 = buttons[2];
    LabelButton4 = buttons[3];
    resize(824, 60);
}

void TFrameLevelNext::LabelButtonClick(client::TLabelButton* sender) {
    NotifyFrameEvent(sender->Tag);
}

// MaxLevel is stored first because SetLevel refuses anything above it. At level 7, a new maximum
// of 5 calls SetLevel(5), which also greys level-up.
void TFrameLevelNext::SetMaxLevel(int max) {
    MaxLevel = max;
    if (max < CurrentLevel) SetLevel(max);
}

void TFrameLevelNext::SetLevel(int level) {
    // A level above the maximum is ignored, not clamped, so raise the maximum first: with the
    // initial 10, SetLevel(15) changes nothing.
    if (level > MaxLevel) return;
    CurrentLevel = level;
    const bool up = CurrentLevel < MaxLevel;
    LabelButton2->setEnabled(up);
    LabelButton2->SetColor(up ? ButtonColor : GreyColor);
}

}  // namespace holm
