#include "client/components/_framepageselect.h"

#include "client/components/Labelbutton.h"
#include "client/components/Panel.h"
#include "platform/Colors.h"

namespace client {

TFramePageSelect::TFramePageSelect(QWidget* owner, const QString& name)
    : TFrameBase(owner, name.isEmpty() ? QStringLiteral("FramePageSelect") : name) {
    resize(548, 404);
    FillBackground(MoneyGreen);

    PanelDisplay = new TPanel(this, QStringLiteral("PanelDisplay"));
    PanelDisplay->setGeometry(12, 12, 300, 76);
    PanelDisplay->SetColor(platform::clWhite);
    PanelDisplay->SetFontColor(platform::clBlack);
    PanelDisplay->SetBevel(TPanel::bvLowered, 2);
    PanelDisplay->SetAlignment(Qt::AlignRight | Qt::AlignVCenter);
    PanelDisplay->setFont(FrameFont(60));

    LabelPageMax = new TPanel(this, QStringLiteral("LabelPageMax"));
    LabelPageMax->setGeometry(320, 12, 216, 76);
    LabelPageMax->SetTransparent(true);
    LabelPageMax->SetFontColor(platform::clBlack);
    LabelPageMax->SetAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    LabelPageMax->setFont(FrameFont(48));

    // Digits 7 8 9 / 4 5 6 / 1 2 3 / 0 as on a calculator.
    const int keyW = 100, keyH = 68, pitchX = 108, pitchY = 76;
    for (int digit = 0; digit <= 9; ++digit) {
        int col, row;
        if (digit == 0) {
            col = 0;
            row = 3;
        } else {
            col = (digit - 1) % 3;
            row = 2 - (digit - 1) / 3;
        }
        auto* b =
            MakeButton(this, QStringLiteral("LabelButtonNum%1").arg(digit), QString::number(digit),
                       12 + col * pitchX, 100 + row * pitchY, keyW, keyH, platform::clGreen, 44);
        b->Tag = digit;
        connect(b, &TLabelButton::clicked, this, [this, b] { LabelButtonNumClick(b); });
        LabelButtonNum[digit] = b;
    }
    LabelButtonBS =
        MakeButton(this, QStringLiteral("LabelButtonBS"), QStringLiteral("消す"), 12 + pitchX,
                   100 + 3 * pitchY, keyW * 2 + 8, keyH, platform::clMaroon, 40);
    connect(LabelButtonBS, &TLabelButton::clicked, this, [this] { LabelButtonBSClick(); });

    const int rx = 12 + 3 * pitchX + 8;
    const int rw = 548 - rx - 12;
    LabelButtonTopPage = MakeButton(this, QStringLiteral("LabelButtonTopPage"),
                                    QStringLiteral("先頭"), rx, 100, rw, keyH, 20608, 40);
    LabelButtonLastPage = MakeButton(this, QStringLiteral("LabelButtonLastPage"),
                                     QStringLiteral("末尾"), rx, 100 + pitchY, rw, keyH, 20608, 40);
    LabelButtonOK = MakeButton(this, QStringLiteral("LabelButtonOK"), QStringLiteral("決定"), rx,
                               100 + 2 * pitchY, rw, keyH, 47974, 40);
    LabelButtonCancel =
        MakeButton(this, QStringLiteral("LabelButtonCancel"), QStringLiteral("ｷｬﾝｾﾙ"), rx,
                   100 + 3 * pitchY, rw, keyH, platform::clTeal, 40);
    Refresh();
}

void TFramePageSelect::SetMaxPage(int n) {
    maxPage_ = n;
    if (page_ > n) page_ = n;
    Refresh();
}

void TFramePageSelect::SetPage(int n) {
    if (n > maxPage_) return;
    page_ = n;
    Refresh();
}

void TFramePageSelect::LabelButtonNumClick(TLabelButton* sender) {
    const long long candidate = static_cast<long long>(page_) * 10 + sender->Tag;
    if (candidate <= maxPage_) page_ = static_cast<int32_t>(candidate);
    Refresh();
}

void TFramePageSelect::LabelButtonBSClick() {
    page_ = 0;
    Refresh();
}

void TFramePageSelect::Refresh() {
    PanelDisplay->SetCaption(QString::number(page_));
    LabelPageMax->SetCaption(QStringLiteral("/ %1").arg(maxPage_));
    LabelButtonOK->setEnabled(maxPage_ == 0 || (page_ >= 1 && page_ <= maxPage_));
}

}  // namespace client
