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
    : TFrameKeyboard(owner, name.isEmpty() ? QStringLiteral("FrameInputAlpha") : name) {
    // Landscape thirteen keys a row; upright ten, in the same order (a-z, A-Z, 0-9), 確定 and
    // ｷｬﾝｾﾙ one above the other.
    resize(824, 456);
    Layout.SetSize(QSize(824, 456), QSize(630, 650));
    PanelAlphaMain = new TPanel(this, QStringLiteral("PanelAlphaMain"));
    PanelAlphaMain->setGeometry(0, 0, 824, 456);
    PanelAlphaMain->SetColor(platform::clGray);
    Layout.Add(PanelAlphaMain, QRect(0, 0, 824, 456), QRect(0, 0, 630, 650));

    PanelDisplay = new TPanel(PanelAlphaMain, QStringLiteral("PanelDisplay"));
    PanelDisplay->setGeometry(8, 8, 808, 56);
    PanelDisplay->SetColor(16773312);
    PanelDisplay->SetFontColor(platform::clBlack);
    PanelDisplay->SetBevel(TPanel::bvLowered, 2);
    PanelDisplay->SetAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    PanelDisplay->setFont(FrameFont(40));
    Layout.Add(PanelDisplay, QRect(8, 8, 808, 56), QRect(8, 8, 614, 56));

    auto cell = [](int row, int col) {
        return QRect(Left + col * Pitch, Top + row * Pitch, Key, Key);
    };
    auto addKey = [&](const QString& objName, QChar c, QRect landscape, QRect upright,
                      uint32_t color) {
        auto* b = MakeKey(PanelAlphaMain, objName, QString(c), landscape, upright, color, 36);
        b->SetShadow(2);
        connect(b, &TLabelButton::clicked, this, [this, b] { BtnAlphaClick(b); });
        CharKeys.push_back(b);
    };
    for (int i = 0; i < 26; ++i) {
        addKey(QStringLiteral("BtnS%1").arg(i, 2, 10, QLatin1Char('0')), QChar('a' + i),
               cell(i / 13, i % 13), cell(i / 10, i % 10), platform::clGreen);
        addKey(QStringLiteral("BtnB%1").arg(i, 2, 10, QLatin1Char('0')), QChar('A' + i),
               cell(2 + i / 13, i % 13), cell(3 + i / 10, i % 10), 20608);
    }
    for (int d = 0; d <= 9; ++d)
        addKey(QStringLiteral("BtnNum%1").arg(d), QChar('0' + d), cell(4, d), cell(6, d),
               platform::clMaroon);

    const int wide = 2 * Pitch + Key;
    BtnBS = MakeKey(PanelAlphaMain, QStringLiteral("BtnBS"), QStringLiteral("消す"),
                    QRect(Left + 10 * Pitch, Top + 4 * Pitch, wide, Key),
                    QRect(Left + 6 * Pitch, Top + 5 * Pitch, wide + Pitch, Key), 47974, 34);
    connect(BtnBS, &TLabelButton::clicked, this, [this] { BtnBSClick(); });
    const int bottom = Top + 5 * Pitch;
    const int uprightBottom = Top + 7 * Pitch;
    BtnEnter =
        MakeKey(PanelAlphaMain, QStringLiteral("BtnEnter"), QStringLiteral("確定"),
                QRect(Left, bottom, 400, 64), QRect(Left, uprightBottom, 614, 64), 47974, 40);
    LabelButton1 = MakeKey(PanelAlphaMain, QStringLiteral("LabelButton1"), QStringLiteral("ｷｬﾝｾﾙ"),
                           QRect(816 - 392, bottom, 392, 64),
                           QRect(Left, uprightBottom + 72, 614, 64), platform::clTeal, 40);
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
