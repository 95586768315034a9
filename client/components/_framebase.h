#pragma once
// Base of the touch frames: black, white 40-pixel text.
#include <QWidget>

#include "client/components/Fullsize.h"

namespace client {

class TLabelButton;

// Listener that the stand-alone trainer's screens hand to their frames.
class IFrameEvent {
public:
    virtual ~IFrameEvent() = default;
    virtual void OnFrameEvent(int tag) = 0;
};

class TFrameBase : public QWidget {
    Q_OBJECT
public:
    explicit TFrameBase(QWidget* owner = nullptr, const QString& name = QString());

    void SetFrameEvent(IFrameEvent* listener) { listener_ = listener; }
    void NotifyFrameEvent(int tag);

    static constexpr uint32_t MoneyGreen = 0xC0DCC0;

protected:
    // A button at (x, y, w, h) with a white font of px pixels, named name.
    TLabelButton* MakeButton(QWidget* parent, const QString& name, const QString& caption, int x,
                             int y, int w, int h, uint32_t color, int px);
    void FillBackground(uint32_t color);

private:
    IFrameEvent* listener_ = nullptr;
};

// An on-screen keyboard: its keys keep their landscape size when the window stands upright.
class TFrameKeyboard : public TFrameBase, public IFullSizePart {
    Q_OBJECT
public:
    using TFrameBase::TFrameBase;
    const CFullSizeLayout& FullSizeLayout() const override { return Layout; }

protected:
    // A key at its place of each arrangement, in design pixels.
    TLabelButton* MakeKey(QWidget* parent, const QString& name, const QString& caption,
                          const QRect& landscape, const QRect& upright, uint32_t color, int px);

    CFullSizeLayout Layout;
};

// A white font of px pixels in the forms' face.
QFont FrameFont(int px, bool bold = false);

}  // namespace client

namespace client {

class CLabelButtonSelect;

// The level buttons of the selection frames: n buttons 160 x 50 in rows of
// five, 168 apart; rows 56 apart, with extraGapAfterRow2 more below row 2.
void BuildSelectButtons(TFrameBase* frame, int n, int extraGapAfterRow2,
                        CLabelButtonSelect& select);
QSize SelectFrameSize(int n, int extraGapAfterRow2);

}  // namespace client
