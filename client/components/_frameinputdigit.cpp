#include "client/components/_frameinputdigit.h"

#include <QApplication>
#include <QKeyEvent>

#include "client/components/Labelbutton.h"
#include "client/components/Panel.h"
#include "platform/Colors.h"

namespace client {

int TFrameInputDigit::VirtualKeyOfTag(int tag) {
    if (tag >= 0 && tag <= 9) return '0' + tag;
    if (tag == 10) return 8;
    if (tag == 11) return 13;
    return 0;
}

void InjectKeyDown(int virtualKey) {
    QWidget* target = QApplication::focusWidget();
    if (!target) return;
    int key = 0;
    QString text;
    if (virtualKey >= '0' && virtualKey <= '9') {
        key = Qt::Key_0 + (virtualKey - '0');
        text = QString(QChar(virtualKey));
    } else if (virtualKey == 8) {
        key = Qt::Key_Backspace;
        text = QStringLiteral("\b");
    } else if (virtualKey == 13) {
        key = Qt::Key_Return;
        text = QStringLiteral("\r");
    } else {
        return;
    }
    QApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
}

TFrameInputDigit::TFrameInputDigit(QWidget* owner, const QString& name)
    : TFrameKeyboard(owner, name.isEmpty() ? QStringLiteral("FrameInputDigit") : name) {
    // Narrow enough for an upright screen as it is: both arrangements are one.
    resize(648, 280);
    Layout.SetSize(size(), size());
    PanelMain = new TPanel(this, QStringLiteral("PanelMain"));
    PanelMain->setGeometry(0, 0, 648, 280);
    Layout.Add(PanelMain, PanelMain->geometry());
    PanelMain->SetColor(MoneyGreen);

    static const char16_t* const Captions[10] = {u"０", u"１", u"２", u"３", u"４",
                                                 u"５", u"６", u"７", u"８", u"９"};
    for (int digit = 0; digit <= 9; ++digit) {
        // 1-5 on top, 6-9 and 0 below.
        const int slot = digit == 0 ? 9 : digit - 1;
        const QRect place(8 + (slot % 5) * 128, 8 + (slot / 5) * 88, 120, 80);
        auto* b = MakeKey(PanelMain, QStringLiteral("LabelButton%1").arg(digit),
                          QString::fromUtf16(Captions[digit]), place, place, platform::clGreen, 70);
        b->Tag = digit;
        connect(b, &TLabelButton::clicked, this, [this, b] { LabelButton1Click(b); });
        LabelButtonDigit[digit] = b;
    }
    const QRect bs(8, 184, 248, 80), enter(392, 184, 248, 80);
    LabelButtonBS = MakeKey(PanelMain, QStringLiteral("LabelButtonBS"), QStringLiteral("消去"), bs,
                            bs, 47974, 50);
    LabelButtonBS->Tag = 10;
    LabelButtonEnter = MakeKey(PanelMain, QStringLiteral("LabelButtonEnter"),
                               QStringLiteral("確定"), enter, enter, 47974, 50);
    LabelButtonEnter->Tag = 11;
    for (TLabelButton* b : {LabelButtonBS, LabelButtonEnter})
        connect(b, &TLabelButton::clicked, this, [this, b] { LabelButton1Click(b); });
}

void TFrameInputDigit::LabelButton1Click(TLabelButton* sender) {
    const int vk = VirtualKeyOfTag(sender->Tag);
    if (vk) InjectKeyDown(vk);
}

}  // namespace client
