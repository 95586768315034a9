#pragma once
// The base of every menu screen, written once for the client's and the
// stand-alone trainer's form base: a tiled background and a bar that shows
// the hint of the menu button under the pointer.
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QShowEvent>
#include <cstdint>

#include "client/components/Image.h"
#include "client/components/Labelbutton.h"
#include "client/components/Panel.h"
#include "client/components/Pictures.h"
#include "platform/Fonts.h"

namespace client {

template <class FormBase>
class TFormBaseMenuOf : public FormBase {
public:
    explicit TFormBaseMenuOf(QWidget* owner) : FormBase(owner) {
        ImageBack = new TImage(this, QStringLiteral("ImageBack"));
        ImageBack->SetPicture(MenuBackgroundTile());
        ImageBack->resize(ImageBack->Picture().size());
        ImageBack->hide();

        PanelMessage = new TPanel(this, QStringLiteral("PanelMessage"));
        PanelMessage->SetColor(0x000000);
        PanelMessage->SetFontColor(0xFFFFFF);
        PanelMessage->SetBevel(TPanel::bvLowered, 2);
        PanelMessage->setFont(platform::MakeFont(QStringLiteral("ＭＳ Ｐゴシック"), -36));
        PanelMessage->resize(this->width(), 50);
        AlignPanelMessage();
        this->setMouseTracking(true);
    }

    // Tiles the background picture over the whole client area.
    void FormPaint(QPainter& canvas) {
        const QImage& tile = ImageBack->Picture();
        const int tw = tile.width();
        const int th = tile.height();
        if (tw <= 0 || th <= 0) return;
        const int cols = (this->width() + tw - 1) / tw;
        const int rows = (this->height() + th - 1) / th;
        for (int c = 0; c < cols; ++c)
            for (int r = 0; r < rows; ++r) canvas.drawImage(tw * c, th * r, tile);
    }

    // sender: the control under the pointer (the form itself or a button).
    void FormMouseMove(QObject* sender) {
        auto* button = qobject_cast<TLabelButton*>(sender);
        if (button) {
            if (button->Tag > 0 && button->Tag != LastHintTag) {
                LastHintTag = button->Tag;
                PanelMessage->SetCaption(button->Hint);
            }
        } else if (LastHintTag != 0) {
            LastHintTag = 0;
            PanelMessage->SetCaption(QString());
        }
    }

    // Lets a menu button report pointer moves to the hint bar.
    void BindHint(TLabelButton* button) {
        button->OnMouseMove = [this](TLabelButton* b) { FormMouseMove(b); };
    }

    TImage* ImageBack;
    TPanel* PanelMessage;
    int32_t LastHintTag = 0;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        FormPaint(p);
    }

    void mouseMoveEvent(QMouseEvent* e) override {
        FormMouseMove(this);
        FormBase::mouseMoveEvent(e);
    }

    void resizeEvent(QResizeEvent* e) override {
        FormBase::resizeEvent(e);
        AlignPanelMessage();
    }

    // A menu shown again (its child screen closed) starts with an empty bar:
    // the hint of the button that opened the child is stale.
    void showEvent(QShowEvent* e) override {
        if (!e->spontaneous()) {
            LastHintTag = 0;
            PanelMessage->SetCaption(QString());
        }
        FormBase::showEvent(e);
    }

private:
    // The bar keeps its (scaled) height at the bottom, across the full width.
    void AlignPanelMessage() {
        const int h = PanelMessage->height();
        PanelMessage->setGeometry(0, this->height() - h, this->width(), h);
    }
};

}  // namespace client
