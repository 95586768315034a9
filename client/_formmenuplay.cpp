/*
 * Shows the free training menu as four pages of eight button slots, all driven by
 * TrainingMenuTable. The same eight buttons are reused: ShowMenuPage rewrites their captions,
 * hints, tags and visibility from the chosen page. A click is turned back into a screen name
 * through the button's position and the current Page, and the screen is then created, started if
 * it is a training, and attached. The last page is kept in a global, so a newly built menu opens
 * where the previous one was left.
 */
#include "client/_formmenuplay.h"

#include <QLabel>

#include "client/Dbforminfo.h"
#include "client/Screenparts.h"
#include "client/components/Labelbutton.h"
#include "client/components/Panel.h"
#include "exercises/_formbaseplay.h"
#include "platform/Fonts.h"

namespace client {

int32_t LastMenuPage = 0;

// Slots 0 to 3 form the left column under Heading1 and slots 4 to 7 the right column under
// Heading2. Null entries hold a place, so the trainings after a gap keep their column and row.
// Each page must therefore keep its gaps when entries are added or removed.
const TrainingMenuPage TrainingMenuTable[4] = {
    {"数える",
     "計算",
     {{"PlayClick123", "クリック１２３", "数字を小さい順にクリックします。"},
      {"PlayMaruKazoe", "丸を数える", "表示された丸の数を覚えて答えます。"},
      {"Play100Kazoe", "１～１００数え", "１～１００まで数えます。"},
      {nullptr, "", ""},
      {"PlayCalc3Taku", "計算（暗算三択）", "計算を暗算し、三択で答えます。"},
      {"PlayCalcAnzan", "計算（暗算）", "計算を暗算し、数値で答えます。"},
      {"PlayCalc100Masu", "１００マス計算", "10×10マスの計算を行います。"},
      {nullptr, "", ""}}},
    {"記憶",
     "図形",
     {{"PlayNezumiDoko", "ねずみはどこ", "カードに隠れたねずみを記憶します。"},
      {"PlayZukeiPos", "出現場所を覚える", "記号がどこにあったかを記憶します。"},
      {"PlayZukeiJun", "出現順序を覚える", "3×3マスに丸が移動し、移動順序を記憶します。"},
      {nullptr, "", ""},
      {"PlayOnajiZukei", "同じ図形はどれ", "質問された図形と同じものを答えます。"},
      {"PlayZukeiNext", "次の図形はどれ", "次に予想される図形を答えます。"},
      {nullptr, "", ""},
      {nullptr, "", ""}}},
    {"音読",
     "教養",
     {{"PlayClickAiueo", "クリックあいうえお", "あいうえお順にクリックします。"},
      {"PlayOndokuAiueo", "音読あいうえお", "あいうえおを音読します。"},
      {"PlayOndokuReibun", "文章の音読", "小説などの音読が行えます。"},
      {nullptr, "", ""},
      {"PlayOndokuHyaku", "百人一首", "百人一首を音読したり勉強します。"},
      {"PlayOndokuKotowaza", "ことわざ", "ことわざを音読したり勉強します。"},
      {"PlayOndokuYojijyukugo", "四字熟語", "四字熟語を音読したり勉強します。"},
      {"PlayDokusyo", "文章の読書", "小説などの読書が行えます。"}}},
    {"文字遊び",
     "その他",
     {{"PlayMojiNarabikaeLow", "文字並び替え（初級）", "文字を並び替えて言葉を作ります。"},
      {"PlayMojiNarabikaeHigh", "文字並び替え（上級）", "文字を並び替えて言葉を作ります。"},
      {"PlayKanaHiroi", "かなひろい", "文章からあ行等だけをひろいます。"},
      {nullptr, "", ""},
      {"PlayEyeMove", "目の動きの練習", "丸が動くので目で追いかけます。"},
      {nullptr, "", ""},
      {nullptr, "", ""},
      {nullptr, "", ""}}},
};

namespace {

struct PageButtonDef {
    const char* Caption;
    const char* Hint;
};
// Must stay in the same order as TrainingMenuTable, because one index picks both the button's
// caption here and the page it opens.
const PageButtonDef PageButtonDefs[4] = {
    {"数える・計算", "「数える」と「計算」メニューを表示します。"},
    {"記憶・図形", "「記憶」と「図形」メニューを表示します。"},
    {"音読・教養", "「音読」と「教養」メニューを表示します。"},
    {"その他", "「文字遊び」や「その他」メニューを表示します。"},
};

}  // namespace

TFormMenuPlay::TFormMenuPlay(QWidget* owner) : TFormBaseMenu(owner) {
    setObjectName(QStringLiteral("FormMenuPlay"));
    SetCaption(QStringLiteral("【自由トレーニング】 メニュー"));
    resize(924, 628);
    LabelComment =
        MakeScreenLabel(this, QStringLiteral("LabelComment"),
                        QStringLiteral("トレーニングを選択してください。"), 20, 4, 884, 52);
    // Buttons are 210 wide at a step of 222, giving x = 20, 242, 464 and 686. The Tag is the page
    // index plus one, which LabelButtonPageClick subtracts again.
    for (int i = 0; i < 4; ++i) {
        TLabelButton* b = MakeScreenButton(this, QStringLiteral("LabelButtonPage%1").arg(i + 1),
                                           QString::fromUtf8(PageButtonDefs[i].Caption),
                                           20 + i * 222, 60, 210, 64, 8421504, 34);
        b->Tag = i + 1;
        b->Hint = QString::fromUtf8(PageButtonDefs[i].Hint);
        BindHint(b);
        connect(b, &TLabelButton::clicked, this, [this, b] { LabelButtonPageClick(b); });
        PageButtons[i] = b;
        PageSelect.Add(b);
    }
    auto heading = [this](const QString& name, int x) {
        auto* p = new TPanel(this, name);
        p->SetColor(8224125);
        p->SetFontColor(0xFFFFFF);
        p->setFont(platform::MakeFont(QStringLiteral("ＭＳ Ｐゴシック"), -34));
        p->setGeometry(x, 136, 410, 48);
        return p;
    };
    PanelTitle1 = heading(QStringLiteral("PanelTitle1"), 40);
    PanelTitle2 = heading(QStringLiteral("PanelTitle2"), 474);
    // Fills the left column first, then the right. For example, i = 5 gives x = 474 and y = 192 +
    // 1 * 92 = 284, the second row on the right.
    for (int i = 0; i < 8; ++i) {
        const int x = i < 4 ? 40 : 474;
        const int y = 192 + (i % 4) * 92;
        TLabelButton* b = MakeScreenButton(this, QStringLiteral("LabelButtonMenu%1").arg(i + 1),
                                           QString(), x, y, 410, 80, 47974, 38);
        BindHint(b);
        connect(b, &TLabelButton::clicked, this, [this, b] { LabelButtonMenuClick(b); });
        MenuButtons[i] = b;
    }
    // Has to follow the creation of both headings and all the buttons, since ShowMenuPage writes
    // to every one of them.
    ShowMenuPage(LastMenuPage);
}

void TFormMenuPlay::FormShow() { ShowMenuPage(LastMenuPage); }

void TFormMenuPlay::ShowMenuPage(int p) {
    // An index outside 0 to 3 falls back to the first page, which keeps the table lookups here and
    // in ScreenNameOf within bounds, as both use the corrected value.
    if (p < 0 || p > 3) p = 0;
    Page = p;
    LastMenuPage = p;
    const TrainingMenuPage& page = TrainingMenuTable[p];
    PanelTitle1->SetCaption(QString::fromUtf8(page.Heading1));
    PanelTitle2->SetCaption(QString::fromUtf8(page.Heading2));
    for (int i = 0; i < 8; ++i) {
        const TrainingMenuSlot& slot = page.Slots[i];
        TLabelButton* b = MenuButtons[i];
        b->setEnabled(true);
        b->SetCaption(QString::fromUtf8(slot.Caption));
        b->Hint = QString::fromUtf8(slot.Hint);
        // The registry number is the distinct Tag per screen that the hint bar keys on.
        b->Tag = slot.ScreenName ? FindScreenId(QString::fromUtf8(slot.ScreenName)) : 0;
        b->setVisible(slot.ScreenName != nullptr);
    }
    SetFunctionButton(0, CMD_BACK, QStringLiteral("戻る"));
    // Marks the page button in its 1-based numbering: page 0 selects 1.
    PageSelect.Select(p + 1);
}

// Finds the slot by comparing pointers, not by Tag, so the answer depends on Page matching what
// the buttons currently show. An empty slot and a button that is not one of the eight both give an
// empty string.
QString TFormMenuPlay::ScreenNameOf(const TLabelButton* button) const {
    for (int i = 0; i < 8; ++i) {
        if (MenuButtons[i] == button) {
            const char* name = TrainingMenuTable[Page].Slots[i].ScreenName;
            return name ? QString::fromUtf8(name) : QString();
        }
    }
    return QString();
}

void TFormMenuPlay::LabelButtonPageClick(TLabelButton* sender) {
    const int p = sender->Tag - 1;
    // Pressing the button of the page already shown changes nothing.
    if (p != Page) ShowMenuPage(p);
}

void TFormMenuPlay::LabelButtonMenuClick(TLabelButton* sender) {
    const QString name = ScreenNameOf(sender);
    if (name.isEmpty()) return;
    TFormBase* s = CreateScreen(this, name);
    if (!s) return;  // a training not built into this client makes no screen
    // StartTraining is called before the screen is attached. The cast gives null for a screen that
    // is not a TFormBasePlay, and such a screen is attached without being started.
    if (auto* play = qobject_cast<TFormBasePlay*>(s)) play->StartTraining(nullptr, false);
    ChildScreen.AttachScreen(parentWidget(), s, false);
    hide();
}

}  // namespace client
