/*
 * Shows one of four pages of trainings by refilling the same eight buttons from a constant table
 * instead of building widgets for each page. A page button carries its page number in Tag, offset
 * by PageTagBase, while a training button carries the table's tag, which a click posts as the
 * command. The page is kept both in the object and in LastMenuPage, so a menu built later opens
 * where the last one was left.
 */
#include "standalone/_formmenuplay.h"

#include <QLabel>

#include "client/components/Labelbutton.h"
#include "client/components/Panel.h"
#include "platform/Fonts.h"

namespace holm {

int32_t LastMenuPage = 0;

// Slots 0 to 3 form the left column under Heading1, slots 4 to 7 the right one under Heading2; a
// zero tag leaves a gap and keeps the rest in place. The tags are menu commands, not the ids of
// the results screen: 計算（暗算三択） is 11 here and 4 there.
const TrainingMenuPage TrainingMenuTable[4] = {
    {"数える",
     "計算",
     {{1, "クリック１２３", "数字を小さい順にクリックします。"},
      {2, "丸を数える", "表示された丸の数を覚えて答えます。"},
      {3, "１～１００数え", "１～１００まで数えます。"},
      {0, "", ""},
      {11, "計算（暗算三択）", "計算を暗算し、三択で答えます。"},
      {12, "計算（暗算）", "計算を暗算し、数値で答えます。"},
      {13, "１００マス計算", "10×10マスの計算を行います。"},
      {0, "", ""}}},
    {"記憶",
     "図形",
     {{21, "ねずみはどこ", "カードに隠れたねずみを記憶します。"},
      {22, "出現場所を覚える", "記号がどこにあったかを記憶します。"},
      {23, "出現順序を覚える", "3×3マスに丸が移動し、移動順序を記憶します。"},
      {0, "", ""},
      {31, "同じ図形はどれ", "質問された図形と同じものを答えます。"},
      {32, "次の図形はどれ", "次に予想される図形を答えます。"},
      {0, "", ""},
      {0, "", ""}}},
    {"音読",
     "教養",
     {{51, "クリックあいうえお", "あいうえお順にクリックします。"},
      {41, "音読あいうえお", "あいうえおを音読します。"},
      {43, "文章の音読", "小説などの音読が行えます。"},
      {0, "", ""},
      {44, "百人一首", "百人一首を音読したり勉強します。"},
      {42, "ことわざ", "ことわざを音読したり勉強します。"},
      {55, "四字熟語", "四字熟語を音読したり勉強します。"},
      {45, "文章の読書", "小説などの読書が行えます。"}}},
    {"文字遊び",
     "その他",
     {{52, "文字並び替え（初級）", "文字を並び替えて言葉を作ります。"},
      {61, "文字並び替え（上級）", "文字を並び替えて言葉を作ります。"},
      {53, "かなひろい", "文章からあ行等だけをひろいます。"},
      {0, "", ""},
      {54, "目の動きの練習", "丸が動くので目で追いかけます。"},
      {0, "", ""},
      {0, "", ""},
      {0, "", ""}}},
};

namespace {

// Runs parallel to TrainingMenuTable: entry i labels the button that opens page i, so both must be
// reordered together.
const struct {
    const char* Caption;
    const char* Hint;
} PageButtonDefs[4] = {
    {"数える・計算", "「数える」と「計算」メニューを表示します。"},
    {"記憶・図形", "「記憶」と「図形」メニューを表示します。"},
    {"音読・教養", "「音読」と「教養」メニューを表示します。"},
    {"その他", "「文字遊び」や「その他」メニューを表示します。"},
};

client::TLabelButton* MakeButton(QWidget* parent, const QString& name, int x, int y, int w, int h,
                                 uint32_t color, int px) {
    auto* b = new client::TLabelButton(parent, name);
    b->SetColor(color);
    b->SetFontColor(0xFFFFFF);
    b->setFont(platform::MakeFont(QStringLiteral("ＭＳ Ｐゴシック"), -px));
    b->setGeometry(x, y, w, h);
    return b;
}

}  // namespace

TFormMenuPlay::TFormMenuPlay(QWidget* owner) : TFormBaseMenu(owner) {
    setObjectName(QStringLiteral("FormMenuPlay"));
    LabelComment = new QLabel(QStringLiteral("トレーニングを選択してください。"), this);
    LabelComment->setObjectName(QStringLiteral("LabelComment"));
    LabelComment->setFont(platform::MakeFont(QStringLiteral("ＭＳ Ｐゴシック"), -40));
    LabelComment->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    LabelComment->setAlignment(Qt::AlignCenter);
    LabelComment->setGeometry(20, 4, 884, 52);
    for (int i = 0; i < 4; ++i) {
        auto* b = MakeButton(this, QStringLiteral("LabelButtonPage%1").arg(i + 1), 20 + i * 222, 60,
                             210, 64, 8421504, 34);
        b->SetCaption(QString::fromUtf8(PageButtonDefs[i].Caption));
        b->Tag = PageTagBase + i + 1;
        b->Hint = QString::fromUtf8(PageButtonDefs[i].Hint);
        BindHint(b);
        connect(b, &client::TLabelButton::clicked, this, [this, b] { LabelButtonPageClick(b); });
        PageButtons[i] = b;
        PageSelect.Add(b);
    }
    auto heading = [this](const QString& name, int x) {
        auto* p = new client::TPanel(this, name);
        p->SetColor(8224125);
        p->SetFontColor(0xFFFFFF);
        p->setFont(platform::MakeFont(QStringLiteral("ＭＳ Ｐゴシック"), -34));
        p->setGeometry(x, 136, 410, 48);
        return p;
    };
    PanelTitle1 = heading(QStringLiteral("PanelTitle1"), 40);
    PanelTitle2 = heading(QStringLiteral("PanelTitle2"), 474);
    for (int i = 0; i < 8; ++i) {
        // The first four go down the left column, the rest down the right: i = 5 gives x = 474 and
        // y = 192 + 92 = 284.
        const int x = i < 4 ? 40 : 474;
        const int y = 192 + (i % 4) * 92;
        auto* b = MakeButton(this, QStringLiteral("LabelButtonMenu%1").arg(i + 1), x, y, 410, 80,
                             47974, 38);
        BindHint(b);
        connect(b, &client::TLabelButton::clicked, this, [this, b] { LabelButtonMenuClick(b); });
        MenuButtons[i] = b;
    }
    PanelMessage->raise();
    // Comes last because it writes to the title panels, the eight buttons and PageSelect, which
    // must all exist by then.
    ShowMenuPage(LastMenuPage);
}

void TFormMenuPlay::FormShow() { ShowMenuPage(LastMenuPage); }

void TFormMenuPlay::ShowMenuPage(int p) {
    // A page outside the table falls back to the first, which keeps the index below in range.
    if (p < 0 || p > 3) p = 0;
    Page = p;
    LastMenuPage = p;
    const TrainingMenuPage& page = TrainingMenuTable[p];
    PanelTitle1->SetCaption(QString::fromUtf8(page.Heading1));
    PanelTitle2->SetCaption(QString::fromUtf8(page.Heading2));
    for (int i = 0; i < 8; ++i) {
        const TrainingMenuSlot& slot = page.Slots[i];
        client::TLabelButton* b = MenuButtons[i];
        b->SetCaption(QString::fromUtf8(slot.Caption));
        b->Hint = QString::fromUtf8(slot.Hint);
        b->Tag = slot.Tag;
        b->setVisible(slot.Tag != 0);
    }
    // Pages count from 0, but the number given to the selection counts from 1.
    PageSelect.Select(p + 1);
}

void TFormMenuPlay::LabelButtonPageClick(client::TLabelButton* sender) {
    // Undoes the offset given in the constructor: tag 103 is page 103 - 100 - 1 = 2.
    const int p = sender->Tag - PageTagBase - 1;
    if (p != Page) ShowMenuPage(p);
}

void TFormMenuPlay::LabelButtonMenuClick(client::TLabelButton* sender) {
    if (sender->Tag > 0) PostCommand(sender->Tag);
}

}  // namespace holm
