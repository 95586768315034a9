#pragma once
// The touch button: a painted slab with a bevel and a shadowed caption that
// looks pressed while the left button is held over it.
#include <QImage>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>

#include "client/components/Image.h"

namespace client {

enum TAlignment { taLeftJustify, taRightJustify, taCenter };

class TLabelButton : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int Tag MEMBER Tag)
public:
    explicit TLabelButton(QWidget* owner = nullptr, const QString& name = QString());
    ~TLabelButton() override;

    using MouseHandler =
        std::function<void(TLabelButton* sender, Qt::MouseButton button, int x, int y)>;
    using NotifyHandler = std::function<void(TLabelButton* sender)>;

    // A form that sets one of these replaces the button's own handler.
    MouseHandler OnMouseDown;
    MouseHandler OnMouseUp;
    NotifyHandler OnMouseEnter;
    NotifyHandler OnMouseLeave;
    // Pointer moves over the button (the menus' hint bar listens).
    NotifyHandler OnMouseMove;

    void FMouseDown(TLabelButton* sender, Qt::MouseButton button, int x, int y);
    void FMouseUp(TLabelButton* sender, Qt::MouseButton button, int x, int y);
    void FMouseEnter(TLabelButton* sender);
    void FMouseLeave(TLabelButton* sender);

    void SetCaption(const QString& caption);
    QString Caption() const { return caption_; }
    // The font the caption is drawn in: the button's own, or a smaller size
    // of it when the caption would not keep CaptionMargin from both edges.
    QFont CaptionFont() const;
    int CaptionMargin() const;
    void SetColor(uint32_t color);
    uint32_t Color() const { return color_; }
    void SetFontColor(uint32_t color);
    uint32_t FontColor() const { return fontColor_; }
    void SetAlignment(TAlignment a);
    TAlignment Alignment() const { return alignment_; }

    void SetShadow(int shadow);
    int GetShadow() const { return shadow_; }
    void SetShadowColor(uint32_t color);
    uint32_t GetShadowColor() const { return shadowColor_; }
    void SetDisabledColor(uint32_t faceColor, uint32_t textColor);
    uint32_t DisabledFaceColor() const { return disabledFace_; }
    uint32_t DisabledTextColor() const { return disabledText_; }
    void SetImageList(const TImageList* list);
    const TImageList* GetImageList() const { return imageList_; }
    void SetMaskIndex(int index);
    int GetMaskIndex() const { return maskIndex_; }
    void SetImageFixedSize(int size) { imageFixedSize_ = size; }
    int GetImageFixedSize() const { return imageFixedSize_; }

    int PressState() const { return pressState_; }
    static uint32_t CalcColor(uint32_t color, int delta);

    int Tag = 0;
    QString Hint;

signals:
    void clicked();

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;

private:
    void Enter();
    void Leave();

    QString caption_;
    uint32_t color_ = 0x800000;  // navy
    uint32_t fontColor_ = 0x000000;
    TAlignment alignment_ = taCenter;
    const TImageList* imageList_ = nullptr;
    int maskIndex_ = -1;
    int shadow_ = 3;
    uint32_t shadowColor_ = 0;
    int imageFixedSize_ = 0;
    uint32_t disabledFace_ = 0x222222;
    uint32_t disabledText_ = 0xC0C0C0;
    int pressState_ = 0;
    QImage mask_;
    bool leftDown_ = false;
    bool pointerInside_ = false;
};

}  // namespace client
