#include "client/Screenparts.h"

#include <QLabel>

#include "client/components/Labelbutton.h"
#include "client/components/Panel.h"
#include "platform/Fonts.h"

namespace client {

static const QString FontFace = QStringLiteral("ＭＳ Ｐゴシック");

QLabel* MakeScreenLabel(QWidget* parent, const QString& name, const QString& text, int x, int y,
                        int w, int h, int px) {
    auto* l = new QLabel(text, parent);
    if (!name.isEmpty()) l->setObjectName(name);
    l->setFont(platform::MakeFont(FontFace, -px));
    l->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    l->setAlignment(Qt::AlignCenter);
    l->setGeometry(x, y, w, h);
    return l;
}

TLabelButton* MakeScreenButton(QWidget* parent, const QString& name, const QString& caption, int x,
                               int y, int w, int h, uint32_t color, int px) {
    auto* b = new TLabelButton(parent, name);
    b->SetCaption(caption);
    b->SetColor(color);
    b->SetFontColor(0xFFFFFF);
    b->setFont(platform::MakeFont(FontFace, -px));
    b->setGeometry(x, y, w, h);
    return b;
}

TPanel* MakeNameShape(QWidget* parent, const QString& shapeName, QLabel** label,
                      const QString& labelName, const QString& text, int x, int y, int w, int h) {
    auto* shape = new TPanel(parent, shapeName);
    shape->SetColor(0x800000);
    shape->SetBevel(TPanel::bvRaised, 3);
    shape->setGeometry(x, y, w, h);
    QLabel* l = MakeScreenLabel(shape, labelName, text, 0, 0, w, h, 40);
    if (label) *label = l;
    return shape;
}

}  // namespace client
