/*
 * Keeps the panel's look in private fields that the setters change and paintEvent reads, and
 * reports a completed left click through clicked().
 */
#pragma once
// A plain panel: a coloured area with an optional centred caption and bevel,
// the container that forms place their controls on.
#include <QString>
#include <QWidget>
#include <cstdint>

namespace client {

class TPanel : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int Tag MEMBER Tag)
public:
    enum Bevel { bvNone, bvRaised, bvLowered };

    explicit TPanel(QWidget* parent = nullptr, const QString& name = QString());

    void SetCaption(const QString& caption);
    QString Caption() const { return caption_; }
    void SetColor(uint32_t color);
    uint32_t Color() const { return color_; }
    void SetFontColor(uint32_t color);
    uint32_t FontColor() const { return fontColor_; }
    // The width counts only while the bevel is not bvNone.
    void SetBevel(Bevel outer, int width = 1);
    void SetAlignment(Qt::Alignment a);
    // Leaves out the background fill only; bevel and caption are still drawn.
    void SetTransparent(bool on);

    int Tag = 0;

signals:
    void clicked();

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    QString caption_;
    uint32_t color_ = 0xF0F0F0;
    uint32_t fontColor_ = 0x000000;
    Bevel bevel_ = bvNone;
    int bevelWidth_ = 1;
    Qt::Alignment alignment_ = Qt::AlignCenter;
    bool transparent_ = false;
    // Set by a left press and cleared by the next release, so a release without a press here gives
    // no click.
    bool pressed_ = false;
};

}  // namespace client
