#include "client/components/_frameinputaiueo.h"

#include "client/components/Labelbutton.h"
#include "client/components/Panel.h"
#include "platform/Colors.h"

namespace client {

namespace {

// Three blocks of five columns by six rows; empty places have no key.
const char16_t* const Blocks[3][6][5] = {
    {{u"あ", u"い", u"う", u"え", u"お"},
     {u"か", u"き", u"く", u"け", u"こ"},
     {u"さ", u"し", u"す", u"せ", u"そ"},
     {u"た", u"ち", u"つ", u"て", u"と"},
     {u"な", u"に", u"ぬ", u"ね", u"の"},
     {u"ぁ", u"ぃ", u"ぅ", u"ぇ", u"ぉ"}},
    {{u"は", u"ひ", u"ふ", u"へ", u"ほ"},
     {u"ま", u"み", u"む", u"め", u"も"},
     {u"や", nullptr, u"ゆ", nullptr, u"よ"},
     {u"ら", u"り", u"る", u"れ", u"ろ"},
     {u"わ", u"を", u"ん", u"ー", u"　"},
     {u"ゃ", u"ゅ", u"ょ", u"っ", nullptr}},
    {{u"が", u"ぎ", u"ぐ", u"げ", u"ご"},
     {u"ざ", u"じ", u"ず", u"ぜ", u"ぞ"},
     {u"だ", u"ぢ", u"づ", u"で", u"ど"},
     {u"ば", u"び", u"ぶ", u"べ", u"ぼ"},
     {u"ぱ", u"ぴ", u"ぷ", u"ぺ", u"ぽ"},
     {nullptr, nullptr, nullptr, nullptr, nullptr}},
};

// Upright, the table as a Japanese reader learned it: each column read down (あいうえお), the
// columns from the right (あ か さ … ん), the voiced and small kana as a second table below it.
const char16_t* const UprightPlain[11][5] = {
    {u"あ", u"い", u"う", u"え", u"お"},     {u"か", u"き", u"く", u"け", u"こ"},
    {u"さ", u"し", u"す", u"せ", u"そ"},     {u"た", u"ち", u"つ", u"て", u"と"},
    {u"な", u"に", u"ぬ", u"ね", u"の"},     {u"は", u"ひ", u"ふ", u"へ", u"ほ"},
    {u"ま", u"み", u"む", u"め", u"も"},     {u"や", nullptr, u"ゆ", nullptr, u"よ"},
    {u"ら", u"り", u"る", u"れ", u"ろ"},     {u"わ", nullptr, nullptr, nullptr, u"を"},
    {u"ん", u"ー", u"　", nullptr, nullptr},
};
const char16_t* const UprightMarked[8][5] = {
    {u"が", u"ぎ", u"ぐ", u"げ", u"ご"},     {u"ざ", u"じ", u"ず", u"ぜ", u"ぞ"},
    {u"だ", u"ぢ", u"づ", u"で", u"ど"},     {u"ば", u"び", u"ぶ", u"べ", u"ぼ"},
    {u"ぱ", u"ぴ", u"ぷ", u"ぺ", u"ぽ"},     {u"ぁ", u"ぃ", u"ぅ", u"ぇ", u"ぉ"},
    {u"ゃ", nullptr, u"ゅ", nullptr, u"ょ"}, {nullptr, nullptr, u"っ", nullptr, nullptr},
};

constexpr int Key = 56;
constexpr int Pitch = 58;
constexpr int BlockGap = 8;
constexpr int Top = 88;
constexpr int RowPitch = 62;
constexpr int UprightColumns = 11;
constexpr int UprightWidth = 4 + (UprightColumns - 1) * Pitch + Key + 4;
constexpr int UprightMarkedTop = Top + 5 * RowPitch + BlockGap;
constexpr int UprightHeight = UprightMarkedTop + 4 * RowPitch + Key + 8;

// A column counted from the right.
int UprightX(int column) { return 4 + (UprightColumns - 1 - column) * Pitch; }

QRect UprightPlace(const QString& kana) {
    for (int c = 0; c < 11; ++c)
        for (int r = 0; r < 5; ++r)
            if (UprightPlain[c][r] && kana == QString::fromUtf16(UprightPlain[c][r]))
                return QRect(UprightX(c), Top + r * RowPitch, Key, Key);
    for (int c = 0; c < 8; ++c)
        for (int r = 0; r < 5; ++r)
            if (UprightMarked[c][r] && kana == QString::fromUtf16(UprightMarked[c][r]))
                return QRect(UprightX(c), UprightMarkedTop + r * RowPitch, Key, Key);
    return {};
}

}  // namespace

TFrameInputAiueo::TFrameInputAiueo(QWidget* owner, const QString& name)
    : TFrameKeyboard(owner, name.isEmpty() ? QStringLiteral("FrameInputAiueo") : name) {
    resize(888, 470);
    Layout.SetSize(size(), QSize(UprightWidth, UprightHeight));
    FillBackground(platform::clGray);

    PanelDisplay = new TPanel(this, QStringLiteral("PanelDisplay"));
    PanelDisplay->setGeometry(8, 8, 872, 72);
    PanelDisplay->SetColor(16773312);
    PanelDisplay->SetFontColor(platform::clBlack);
    PanelDisplay->SetBevel(TPanel::bvLowered, 2);
    PanelDisplay->SetAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    PanelDisplay->setFont(FrameFont(60));
    Layout.Add(PanelDisplay, QRect(8, 8, 872, 72), QRect(8, 8, UprightWidth - 16, 72));

    int serial = 0;
    const int blockWidth = 4 * Pitch + Key;
    for (int block = 0; block < 3; ++block) {
        const int left = 4 + block * (blockWidth + BlockGap);
        for (int row = 0; row < 6; ++row) {
            for (int col = 0; col < 5; ++col) {
                const char16_t* kana = Blocks[block][row][col];
                if (!kana) continue;
                uint32_t color = platform::clGreen;
                if (row == 5)
                    color = platform::clMaroon;
                else if (block == 1)
                    color = 20608;
                const QString caption = QString::fromUtf16(kana);
                auto* b =
                    MakeKey(this, QStringLiteral("Btn%1").arg(serial++, 2, 10, QLatin1Char('0')),
                            caption, QRect(left + col * Pitch, Top + row * RowPitch, Key, Key),
                            UprightPlace(caption), color, 36);
                b->SetShadow(2);
                connect(b, &TLabelButton::clicked, this, [this, b] { BtnAiueoClick(b); });
                KanaKeys.push_back(b);
            }
        }
    }
    const int rightLeft = 4 + 2 * (blockWidth + BlockGap);
    const int y = Top + 5 * RowPitch;
    // Upright both stand left of the second table, two rows high.
    const int bsWidth = 2 * Pitch + Key - Pitch / 2;
    const QRect uprightBS(4, UprightMarkedTop, 2 * Pitch + Key, RowPitch + Key);
    BtnBS = MakeKey(this, QStringLiteral("BtnBS"), QStringLiteral("消す"),
                    QRect(rightLeft, y, bsWidth, Key), uprightBS, 47974, 34);
    BtnEnter = MakeKey(this, QStringLiteral("BtnEnter"), QStringLiteral("確定"),
                       QRect(rightLeft + bsWidth + 6, y, blockWidth - (bsWidth + 6), Key),
                       uprightBS.translated(0, 3 * RowPitch), 47974, 34);
    connect(BtnBS, &TLabelButton::clicked, this, [this] { BtnBSClick(); });
    UpdateDisplay();
}

void TFrameInputAiueo::SetMaxLength(int n) {
    maxLength_ = n;
    if (text_.size() > n) text_.truncate(n < 0 ? 0 : n);
    UpdateDisplay();
}

void TFrameInputAiueo::Clear() {
    text_.clear();
    UpdateDisplay();
}

void TFrameInputAiueo::BtnAiueoClick(TLabelButton* sender) {
    if (!canType_) return;
    text_ += sender->Caption();
    UpdateDisplay();
}

void TFrameInputAiueo::BtnBSClick() {
    if (!text_.isEmpty()) text_.chop(1);
    UpdateDisplay();
}

void TFrameInputAiueo::UpdateDisplay() {
    canType_ = text_.size() < maxLength_;
    PanelDisplay->SetCaption(canType_ ? text_ + QStringLiteral("＿") : text_);
}

}  // namespace client
