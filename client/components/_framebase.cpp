#include "client/components/_framebase.h"

#include <QFontMetrics>

#include "client/components/Labelbutton.h"
#include "platform/Colors.h"
#include "platform/Fonts.h"

namespace client {

namespace {
constexpr int SelectButtonWidth = 160;
constexpr int SelectCaptionMargin = 8;  // on each side
}  // namespace

QFont FrameFont(int px, bool bold) {
    return platform::MakeFont(QStringLiteral("ＭＳ Ｐゴシック"), -px, bold);
}

TFrameBase::TFrameBase(QWidget* owner, const QString& name) : QWidget(owner) {
    if (!name.isEmpty()) setObjectName(name);
    resize(320, 240);
    setFont(FrameFont(40));
    FillBackground(platform::clBlack);
}

void TFrameBase::FillBackground(uint32_t color) {
    QPalette pal = palette();
    pal.setColor(QPalette::Window, platform::FromTColor(color));
    pal.setColor(QPalette::WindowText, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);
}

void TFrameBase::NotifyFrameEvent(int tag) {
    if (listener_) listener_->OnFrameEvent(tag);
}

TLabelButton* TFrameBase::MakeButton(QWidget* parent, const QString& name, const QString& caption,
                                     int x, int y, int w, int h, uint32_t color, int px) {
    auto* b = new TLabelButton(parent, name);
    b->setGeometry(x, y, w, h);
    b->SetCaption(caption);
    b->SetColor(color);
    b->SetFontColor(platform::clWhite);
    b->setFont(FrameFont(px));
    return b;
}

TLabelButton* TFrameKeyboard::MakeKey(QWidget* parent, const QString& name, const QString& caption,
                                      const QRect& landscape, const QRect& upright, uint32_t color,
                                      int px) {
    TLabelButton* b = MakeButton(parent, name, caption, landscape.x(), landscape.y(),
                                 landscape.width(), landscape.height(), color, px);
    Layout.Add(b, landscape, upright, px);
    return b;
}

}  // namespace client

#include "client/components/Labelbuttonselect.h"

namespace client {

QSize SelectFrameSize(int n, int extraGapAfterRow2) {
    const int rows = (n + 4) / 5;
    const int cols = n < 5 ? n : 5;
    const int gap = rows > 2 ? extraGapAfterRow2 : 0;
    return QSize((cols - 1) * 168 + 160, (rows - 1) * 56 + gap + 50);
}

void BuildSelectButtons(TFrameBase* frame, int n, int extraGapAfterRow2,
                        CLabelButtonSelect& select) {
    // One face for the whole frame, small enough that the widest caption
    // ("レベル20") stays clear of its button's border.
    QFont font = FrameFont(37);
    const QString widest = QStringLiteral("レベル%1").arg(n);
    while (font.pixelSize() > 20 && QFontMetrics(font).horizontalAdvance(widest) >
                                        SelectButtonWidth - 2 * SelectCaptionMargin)
        font.setPixelSize(font.pixelSize() - 1);
    for (int i = 0; i < n; ++i) {
        const int row = i / 5;
        const int col = i % 5;
        const int y = row * 56 + (row >= 2 ? extraGapAfterRow2 : 0);
        auto* b = new TLabelButton(frame, QStringLiteral("LabelButton%1").arg(i + 1));
        b->setGeometry(col * 168, y, SelectButtonWidth, 50);
        b->SetColor(platform::clGray);
        b->SetFontColor(platform::clWhite);
        b->setFont(font);
        b->SetCaption(QStringLiteral("レベル%1").arg(i + 1));
        b->Tag = i + 1;
        // Selection happens on the press, so the button never looks pressed.
        b->OnMouseDown = [&select](TLabelButton* sender, Qt::MouseButton button, int, int) {
            if (button == Qt::LeftButton) select.Select(sender->Tag);
        };
        select.Add(b);
    }
    frame->resize(SelectFrameSize(n, extraGapAfterRow2));
    select.Select(1);
}

}  // namespace client
