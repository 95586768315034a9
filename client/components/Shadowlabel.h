/*
 * Holds the label's text, colours, alignment and shadow length, which the setters change and
 * paintEvent turns into the picture.
 */
#pragma once
// A label whose caption has a stepped drop shadow.
#include <QWidget>
#include <cstdint>

#include "client/components/Labelbutton.h"

namespace client {

class TShadowLabel : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int Tag MEMBER Tag)
public:
    explicit TShadowLabel(QWidget* owner = nullptr, const QString& name = QString());

    // Takes 1 up to the font's size in points; other values change nothing, so the length never
    // drops below 1.
    void SetShadow(int shadow);
    int GetShadow() const { return shadow_; }
    void SetShadowColor(uint32_t color);
    uint32_t GetShadowColor() const { return shadowColor_; }
    void SetCaption(const QString& caption);
    QString Caption() const { return caption_; }
    void SetColor(uint32_t color);
    void SetFontColor(uint32_t color);
    // When on, only the background fill is skipped; shadow and caption are still drawn.
    void SetTransparent(bool on);
    void SetAlignment(TAlignment a);

    int Tag = 0;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int FontPointSize() const;

    QString caption_;
    int shadow_ = 1;
    uint32_t shadowColor_ = 0;
    uint32_t color_ = 0xF0F0F0;
    uint32_t fontColor_ = 0;
    bool transparent_ = false;
    TAlignment alignment_ = taLeftJustify;
};

}  // namespace client
