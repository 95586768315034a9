#include "client/components/_frameinputalpha.h"

#include "client/components/Labelbutton.h"
#include "client/components/Panel.h"
#include "platform/Colors.h"

namespace client {

namespace {
constexpr int Key = 56;
constexpr int Pitch = 62;
constexpr int Left = 8;
constexpr int Top = 72;
}  // namespace

TFrameInputAlpha::TFrameInputAlpha(QWidget* owner, const QString& name)
    : TFrameBase(owner, name.isEmpty() ? QStringLiteral("FrameInputAlpha") : name) {
    resize(824, 456);
    PanelAlphaMain = new TPanel(this, QStringLiteral("PanelAlphaMain"));
    PanelAlphaMain->setGeometry(0, 0, 824, 456);
    PanelAlphaMain->SetColor(platform::clGray);

    PanelDisplay = new TPanel(PanelAlphaMain, QStringLiteral("PanelDisplay"));
    PanelDisplay->setGeometry(8, 8, 808, 56);
    PanelDisplay->SetColor(16773312);
    PanelDisplay->SetFontColor(platform::clBlack);
    PanelDisplay->SetBevel(TPanel::bvLowered, 2);
    PanelDisplay->SetAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    PanelDisplay->setFont(FrameFont(40));

    auto addKey = [&](const QString& objName, QChar c, int row, int col, uint32_t color) {
        auto* b = MakeButton(PanelAlphaMain, objName, QString(c), Left + col * Pitch,
                             Top + row * Pitch, Key, Key, color, 36);
        b->SetShadow(2);
        connect(b, &TLabelButton::clicked, this, [this, b] { BtnAlphaClick(b); });
        CharKeys.push_back(b);
    };
    for (int i = 0; i < 26; ++i) {
        addKey(QStringLiteral("BtnS%1").arg(i, 2, 10, QLatin1Char('0')), QChar('a' + i), i / 13,
               i % 13, platform::clGreen);
        addKey(QStringLiteral("BtnB%1").arg(i, 2, 10, QLatin1Char('0')), QChar('A' + i), 2 + i / 13,
               i % 13, 20608);
    }
    for (int d = 0; d <= 9; ++d)
        addKey(QStringLiteral("BtnNum%1").arg(d), QChar('0' + d), 4, d, platform::clMaroon);

    BtnBS = MakeButton(PanelAlphaMain, QStringLiteral("BtnBS"), QStringLiteral("消す"),
                       Left + 10 * Pitch, Top + 4 * Pitch, 2 * Pitch + Key, Key, 47974, 34);
    connect(BtnBS, &TLabelButton::clicked, this, [this] { BtnBSClick(); });
    const int bottom = Top + 5 * Pitch;
    BtnEnter = MakeButton(PanelAlphaMain, QStringLiteral("BtnEnter"), QStringLiteral("確定"), Left,
                          bottom, 400, 64, 47974, 40);
    LabelButton1 =
        MakeButton(PanelAlphaMain, QStringLiteral("LabelButton1"), QStringLiteral("ｷｬﾝｾﾙ"),
                   816 - 392, bottom, 392, 64, platform::clTeal, 40);
    UpdateDisplay();
}

void TFrameInputAlpha::SetText(const QString& text) {
    text_ = text.left(maxLength_);
    UpdateDisplay();
}

void TFrameInputAlpha::BtnAlphaClick(TLabelButton* sender) {
    if (!canType_) return;
    text_ += sender->Caption();
    UpdateDisplay();
}

void TFrameInputAlpha::BtnBSClick() {
    if (!text_.isEmpty()) text_.chop(1);
    UpdateDisplay();
}

void TFrameInputAlpha::UpdateDisplay() {
    canType_ = text_.size() < maxLength_;
    QString shown = passwordMode_ ? QString(text_.size(), QLatin1Char('*')) : text_;
    if (canType_) shown += QStringLiteral("＿");
    PanelDisplay->SetCaption(shown);
}

}  // namespace client
