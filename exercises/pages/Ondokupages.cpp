/*
 * Builds and runs the reading-aloud pages: proverbs or idioms, the hundred poems, and the kana
 * chart. In the first two, SetContentStore supplies the text lists, BlockStart turns the selected
 * block into an index, and StartAt shows the first entry by filling the vertical labels. The
 * buttons flip a few flags, and UpdateDisplay derives from them what is visible without loading
 * text again. The chart keeps just a page index and refills its cells from CKanaChart. BuildPages
 * has to come first in each class, because the display methods write to the labels it creates.
 */
#include "exercises/pages/Ondokupages.h"

#include <QLabel>

#include "client/components/Labelbutton.h"
#include "client/components/Labeltate.h"
#include "client/components/Panel.h"
#include "client/components/_frame10select.h"
#include "exercises/kit/Pagebuilders.h"
#include "platform/Colors.h"
#include "platform/Fonts.h"

namespace exercises {

using client::TLabelButton;
using client::TLabelTate;
using kit::MakeButton;
using kit::MakeLabel;
using kit::MakePanel;

namespace {

// The two continue buttons on the input pages write this number out themselves, so a change here
// does not reach them.
constexpr uint32_t BarButtonColor = 8404992;

TLabelTate* MakeTate(QWidget* parent, const QString& name, int x, int y, int w, int h, int px,
                     uint32_t fontColor, uint32_t color, const QString& hint) {
    auto* t = new TLabelTate(parent);
    t->setObjectName(name);
    t->setGeometry(x, y, w, h);
    t->SetFontHeight(px);
    t->SetFontColor(fontColor);
    t->SetColor(color);
    t->SetHint(hint);
    return t;
}

// The selection buttons of a block choice: a left press selects.
TLabelButton* MakeChoice(QWidget* parent, client::CLabelButtonSelect& select, const QString& name,
                         const QString& caption, int tag, int x, int y, int w, int h, int px) {
    auto* b = MakeButton(parent, name, caption, x, y, w, h,
                         client::CLabelButtonSelect::UnselectedColor, px);
    b->Tag = tag;
    // The selector is captured by reference and must live as long as the button; the pages pass
    // their own members. The choice is made on the press, not on the release, and goes by Tag,
    // which counts from 1.
    b->OnMouseDown = [&select](TLabelButton* s, Qt::MouseButton button, int, int) {
        if (button == Qt::LeftButton) select.Select(s->Tag);
    };
    select.Add(b);
    return b;
}

}  // namespace

// ---------------------------------------------------------------------------
// Proverbs and idioms

void TOndokuItemPages::BuildPages(QWidget* form, QWidget* input, QWidget* play, uint32_t pageColor,
                                  OndokuItemKind kind) {
    Kind = kind;
    const bool proverbs = kind == OndokuItemKind::Kotowaza;
    LabelMessage = MakeLabel(input, QStringLiteral("LabelMessage"),
                             proverbs ? QStringLiteral("ことわざの番号を選択してください。")
                                      : QStringLiteral("四字熟語の番号を選択してください。"),
                             30, 8, 864, 56, 40);
    const int blocks = proverbs ? 25 : 20;
    for (int k = 0; k < blocks; ++k) {
        // Five buttons stand in a row. Button k = 7 is in column 2 of row 1: x = 30 + 350 = 380,
        // and y = 152 for proverbs or 148 for idioms. The idioms' four rows end at 364, which
        // leaves room for the display buttons at 384.
        const int x = 30 + (k % 5) * 175;
        const int y = proverbs ? 72 + (k / 5) * 80 : 72 + (k / 5) * 76;
        LabelButtonNo[k] =
            MakeChoice(input, BlockSelect, QStringLiteral("LabelButtonNo%1").arg(k + 1),
                       QStringLiteral("%1～").arg(k * ItemsPerBlock() + 1), k + 1, x, y, 160,
                       proverbs ? 68 : 64, 34);
    }
    // Proverbs get no display choice, so these two buttons are not created for them. StartAt
    // therefore checks Kind before it looks at DisplaySelect.
    if (!proverbs) {
        LabelButtonDisp1 = MakeChoice(input, DisplaySelect, QStringLiteral("LabelButtonDisp1"),
                                      QStringLiteral("漢字のみ"), 1, 170, 384, 270, 70, 36);
        LabelButtonDisp2 = MakeChoice(input, DisplaySelect, QStringLiteral("LabelButtonDisp2"),
                                      QStringLiteral("漢字とルビ"), 2, 484, 384, 270, 70, 36);
        DisplaySelect.Select(1);
    }
    LabelButtonContinue = MakeButton(input, QStringLiteral("LabelButtonContinue"),
                                     QStringLiteral("前回の続き"), 600, 500, 260, 80, 8404992);

    PanelMondaiNo =
        MakePanel(play, QStringLiteral("PanelMondaiNo"), QString(), 20, 12, 150, 60, 0x800000, 36);
    PanelMondaiCount = MakePanel(play, QStringLiteral("PanelMondaiCount"), QString(), 20, 80, 150,
                                 60, 0x800000, 32);
    ColumnCount = proverbs ? 4 : 1;
    // An idiom's reading column holds 15 cells (530 / 35): standing at y 20 its
    // last cell would lie under the button bar at 536, so the idiom's text and
    // reading stand higher together.
    const int top = proverbs ? 20 : 6;
    for (int j = 0; j < ColumnCount; ++j) {
        // Columns read right to left, each reading right of its text.
        const int x = proverbs ? 720 - 136 * j : 470;
        TextLabels[j] = MakeTate(play, QStringLiteral("LabelTateBun%1").arg(j + 1), x, top, 70, 500,
                                 70, platform::clWhite, pageColor, QStringLiteral("7,1"));
        ReadingLabels[j] = MakeTate(play, QStringLiteral("LabelTateYomi%1").arg(j + 1), x + 74, top,
                                    35, proverbs ? 500 : 530, 35, platform::clAqua, pageColor,
                                    proverbs ? QStringLiteral("14,1") : QStringLiteral("15.1"));
        ReadingLabels[j]->hide();
    }
    // The meaning covers the same area as the text columns, so UpdateDisplay shows either the
    // meaning or the columns.
    LabelTateYaku = MakeTate(play, QStringLiteral("LabelTateYaku"), 200, 20, 680, 500, 38,
                             platform::clWhite, pageColor, QStringLiteral("12,13"));
    LabelTateYaku->hide();

    const int by = 536, bh = 80;
    // This button starts at the same point as LabelButtonYaku. It is created hidden; with both
    // visible at these places, they would overlap.
    LabelButtonExit = MakeButton(play, QStringLiteral("LabelButtonExit"), QStringLiteral("選択"),
                                 20, by, 170, bh, BarButtonColor);
    LabelButtonExit->hide();
    LabelButtonYaku = MakeButton(play, QStringLiteral("LabelButtonYaku"), QStringLiteral("意味"),
                                 20, by, 200, bh, BarButtonColor);
    LabelButtonYomi = MakeButton(play, QStringLiteral("LabelButtonYomi"),
                                 QStringLiteral("ルビ表示"), 236, by, 220, bh, BarButtonColor);
    LabelButtonPagePrev = MakeButton(play, QStringLiteral("LabelButtonPagePrev"),
                                     QStringLiteral("前へ"), 704, by, 200, bh, kit::ButtonColor);
    // LabelButtonPageClick tells the directions apart by Tag: 1 goes forward, other values go
    // back. The next button stands left of the previous one.
    LabelButtonPagePrev->Tag = 2;
    LabelButtonPageNext = MakeButton(play, QStringLiteral("LabelButtonPageNext"),
                                     QStringLiteral("次へ"), 488, by, 200, bh, kit::ButtonColor);
    LabelButtonPageNext->Tag = 1;

    for (TLabelButton* b : {LabelButtonPageNext, LabelButtonPagePrev})
        QObject::connect(b, &TLabelButton::clicked, form, [this, b] { LabelButtonPageClick(b); });
    QObject::connect(LabelButtonYaku, &TLabelButton::clicked, form,
                     [this] { LabelButtonYakuClick(); });
    QObject::connect(LabelButtonYomi, &TLabelButton::clicked, form,
                     [this] { LabelButtonYomiClick(); });
}

void TOndokuItemPages::SetContentStore(const client::CStringList* texts,
                                       const client::CStringList* meanings) {
    // Just the pointers are kept, so both lists must outlive their use here. Call this after
    // BuildPages, since it shows or hides the block buttons made there.
    Texts = texts;
    Meanings = meanings;
    // An item takes three lines, and an incomplete rest is dropped: 302 lines give 100 items. A
    // null list gives none. The cap below keeps item indexes within what Seen can hold.
    ItemCount = texts ? static_cast<int>(texts->size() / 3) : 0;
    if (ItemCount > CSeenItems::Capacity) ItemCount = CSeenItems::Capacity;
    const int blocks = BlockCount();
    // Idioms fill 20 places and proverbs 25, so null entries are skipped. Buttons for blocks
    // beyond the content are hidden.
    for (TLabelButton* b : LabelButtonNo)
        if (b) b->setVisible(b->Tag <= blocks);
    if (blocks > 0) BlockSelect.Select(1);
}

int TOndokuItemPages::BlockStart() const {
    // Without a selection the first block counts. Blocks count from 1 and items from 0, so with
    // ten items to a block, block 3 would start at item 20.
    const int block = BlockSelect.Selected > 0 ? BlockSelect.Selected : 1;
    return IndexOrStart((block - 1) * ItemsPerBlock(), ItemCount);
}

void TOndokuItemPages::StartAt(int item) {
    Item = IndexOrStart(item, ItemCount);
    MeaningShown = false;
    // Readings start visible just for idioms with the second display choice. Paging leaves this
    // flag alone, so a change made with the reading button carries over to the next item.
    RubyShown = Kind == OndokuItemKind::Yojijyukugo && DisplaySelect.Selected == 2;
    ShowItem();
}

QString TOndokuItemPages::Line(const client::CStringList* list, int i) const {
    // A null list or an index outside it gives an empty string, so short content leaves a label
    // blank instead of reading past the end.
    if (!list || i < 0 || i >= static_cast<int>(list->size())) return QString();
    return QString::fromStdString((*list)[static_cast<size_t>(i)]);
}

void TOndokuItemPages::ShowItem() {
    if (StorePosition) StorePosition(Item);
    // The item is marked before Count() is read, so that the caption takes the item now on screen
    // into account.
    Seen.Mark(Item);
    if (MenuCounter)
        PanelMondaiCount->SetCaption(
            QStringLiteral("%1題目/%2題中").arg(Seen.Count()).arg(MenuCount));
    else
        PanelMondaiCount->SetCaption(QStringLiteral("%1題目").arg(Seen.Count()));
    PanelMondaiNo->SetCaption(QStringLiteral("№%1").arg(Item + 1));
    // The part lists are members and still hold the previous item's parts, so they are emptied
    // before the new lines are split.
    TextParts.clear();
    ReadingParts.clear();
    SplitMarkers(Line(Texts, 3 * Item + 1), TextParts);
    SplitMarkers(Line(Texts, 3 * Item + 2), ReadingParts);
    if (Kind == OndokuItemKind::Kotowaza) {
        // Columns without a part are blanked, or they would keep the previous proverb's text. A
        // proverb of two parts fills columns 0 and 1 and clears 2 and 3; parts beyond the last
        // column are not shown.
        for (int j = 0; j < ColumnCount; ++j) {
            TextLabels[j]->SetCaption(j < TextParts.size() ? TextParts[j] : QString());
            ReadingLabels[j]->SetCaption(j < ReadingParts.size() ? ReadingParts[j] : QString());
        }
    } else {
        if (!TextParts.isEmpty()) TextLabels[0]->SetCaption(TextParts[0]);
        if (!ReadingParts.isEmpty()) ReadingLabels[0]->SetCaption(ReadingParts[0]);
    }
    LabelTateYaku->SetCaption(Line(Meanings, Item));
    UpdateDisplay();
}

void TOndokuItemPages::UpdateDisplay() {
    // The captions name what the next press will bring, not what is on screen now.
    LabelButtonYomi->SetCaption(RubyShown ? QStringLiteral("ルビ消去")
                                          : QStringLiteral("ルビ表示"));
    const QString original =
        Kind == OndokuItemKind::Kotowaza ? QStringLiteral("ことわざ") : QStringLiteral("熟語");
    LabelButtonYaku->SetCaption(MeaningShown ? original : QStringLiteral("意味"));
    LabelButtonYomi->setVisible(!MeaningShown);
    for (int j = 0; j < ColumnCount; ++j) {
        TextLabels[j]->setVisible(!MeaningShown);
        // RubyShown keeps its value while the meaning hides the readings, so they come back with
        // the text if they were on before.
        ReadingLabels[j]->setVisible(!MeaningShown && RubyShown);
    }
    LabelTateYaku->setVisible(MeaningShown);
}

void TOndokuItemPages::LabelButtonPageClick(TLabelButton* sender) {
    // Without items there is no index to move to. A null sender is taken as a step back.
    if (ItemCount <= 0) return;
    Item = sender && sender->Tag == 1 ? WrapNext(Item, RangeStart, ItemCount)
                                      : WrapPrev(Item, RangeStart, ItemCount);
    MeaningShown = false;
    ShowItem();
}

void TOndokuItemPages::LabelButtonYakuClick() {
    // Flipping the flag needs just UpdateDisplay. ShowItem would also store the position and mark
    // the item again.
    MeaningShown = !MeaningShown;
    UpdateDisplay();
}

void TOndokuItemPages::LabelButtonYomiClick() {
    RubyShown = !RubyShown;
    UpdateDisplay();
}

// ---------------------------------------------------------------------------
// The hundred poems

void TOndokuHyakuPages::BuildPages(QWidget* form, QWidget* input, QWidget* play,
                                   uint32_t pageColor) {
    LabelDispMessage = MakeLabel(input, QStringLiteral("LabelDispMessage"),
                                 QStringLiteral("表示モードを選択してください。"), 30, 12, 864, 56);
    LabelButtonLevel1 = MakeChoice(input, DisplaySelect, QStringLiteral("LabelButtonLevel1"),
                                   QStringLiteral("上下句ともに表示"), 1, 46, 80, 400, 80, 36);
    LabelButtonLevel2 = MakeChoice(input, DisplaySelect, QStringLiteral("LabelButtonLevel2"),
                                   QStringLiteral("上の句のみ表示"), 2, 478, 80, 400, 80, 36);
    DisplaySelect.Select(1);
    LabelNoMessage =
        MakeLabel(input, QStringLiteral("LabelNoMessage"),
                  QStringLiteral("百人一首の番号を選択してください。"), 30, 196, 864, 56);
    FrameNoSelect = new client::TFrame10Select(input, QStringLiteral("FrameNoSelect"));
    // Centres the frame in a width of 924: a frame 700 wide would go to x = 112.
    FrameNoSelect->move((924 - FrameNoSelect->width()) / 2, 264);
    // The frame's buttons count from 1, and button 4 is captioned with 31. BlockStart is the
    // counterpart and returns index 30 for it; the two must change together.
    for (int i = 1; i <= 10; ++i)
        FrameNoSelect->Select.Button(i)->SetCaption(QStringLiteral("%1～").arg((i - 1) * 10 + 1));
    FrameNoSelect->SetSelect(1);
    LabelButtonContinue = MakeButton(input, QStringLiteral("LabelButtonContinue"),
                                     QStringLiteral("前回の続き"), 600, 500, 260, 80, 8404992);

    PanelMondaiNo =
        MakePanel(play, QStringLiteral("PanelMondaiNo"), QString(), 20, 12, 150, 60, 0x800000, 36);
    // Right to left: the poet with the reading left of the name, then the
    // five lines, each with its reading on its left.
    PoemLabels[0] = MakeTate(play, QStringLiteral("LabelTateName"), 828, 16, 80, 449, 40,
                             platform::clYellow, pageColor, QStringLiteral("10,2"));
    ReadingLabels[0] = MakeTate(play, QStringLiteral("LabelTateNameKana"), 764, 16, 60, 449, 30,
                                platform::clAqua, pageColor, QStringLiteral("14,2"));
    for (int j = 1; j <= 5; ++j) {
        const int x = 696 - 92 * (j - 1);
        PoemLabels[j] = MakeTate(play, QStringLiteral("LabelTateLine%1").arg(j), x, 16, 50, 500, 50,
                                 platform::clWhite, pageColor, QStringLiteral("9,1"));
        ReadingLabels[j] = MakeTate(play, QStringLiteral("LabelTateKana%1").arg(j), x - 38, 16, 35,
                                    500, 35, platform::clAqua, pageColor, QStringLiteral("12,1"));
    }
    // The translation spans x 190 to 750. It covers the five lines but leaves the poet's columns
    // free from 764 on, so the poet can stay visible beside it.
    LabelTateGendai = MakeTate(play, QStringLiteral("LabelTateGendai"), 190, 16, 560, 500, 40,
                               platform::clWhite, pageColor, QStringLiteral("12,10"));
    LabelTateGendai->hide();

    const int by = 536, bw = 170, bh = 80;
    LabelButtonGendai = MakeButton(play, QStringLiteral("LabelButtonGendai"),
                                   QStringLiteral("現代語訳"), 20, by, bw, bh, BarButtonColor, 36);
    LabelButtonYomi = MakeButton(play, QStringLiteral("LabelButtonYomi"),
                                 QStringLiteral("読み表示"), 200, by, bw, bh, BarButtonColor, 36);
    LabelButtonUpper = MakeButton(play, QStringLiteral("LabelButtonUpper"),
                                  QStringLiteral("上の句"), 380, by, bw, bh, BarButtonColor, 36);
    LabelButtonPageNext = MakeButton(play, QStringLiteral("LabelButtonPageNext"),
                                     QStringLiteral("次へ"), 560, by, bw, bh, kit::ButtonColor);
    LabelButtonPageNext->Tag = 1;
    LabelButtonPagePrev = MakeButton(play, QStringLiteral("LabelButtonPagePrev"),
                                     QStringLiteral("前へ"), 740, by, bw, bh, kit::ButtonColor);
    LabelButtonPagePrev->Tag = 2;
    // Shares its place with LabelButtonGendai and starts hidden, as the two would cover each
    // other.
    LabelButtonExit = MakeButton(play, QStringLiteral("LabelButtonExit"), QStringLiteral("句選択"),
                                 20, by, bw, bh, BarButtonColor);
    LabelButtonExit->hide();

    for (TLabelButton* b : {LabelButtonPageNext, LabelButtonPagePrev})
        QObject::connect(b, &TLabelButton::clicked, form, [this, b] { LabelButtonPageClick(b); });
    QObject::connect(LabelButtonUpper, &TLabelButton::clicked, form,
                     [this] { LabelButtonUpperClick(); });
    QObject::connect(LabelButtonYomi, &TLabelButton::clicked, form,
                     [this] { LabelButtonYomiClick(); });
    QObject::connect(LabelButtonGendai, &TLabelButton::clicked, form,
                     [this] { LabelButtonGendaiClick(); });
}

void TOndokuHyakuPages::SetContentStore(const client::CStringList* texts,
                                        const client::CStringList* meanings) {
    // The lists are not copied and must outlive their use here. Their length is not checked at
    // this point; Line gives empty strings for entries they lack.
    Texts = texts;
    Meanings = meanings;
}

int TOndokuHyakuPages::DisplayMode() const { return DisplaySelect.Selected == 2 ? 2 : 1; }

int TOndokuHyakuPages::BlockStart() const {
    const int n = FrameNoSelect->Select.Selected;
    // A selection outside 1 to 10, such as none at all, falls back to the first block.
    return (n >= 1 && n <= 10 ? n - 1 : 0) * 10;
}

void TOndokuHyakuPages::StartAt(int poem, int displayMode) {
    Display = displayMode == 2 ? 2 : 1;
    // The rows include the poet as row 0: six rows are the poet and all five lines, four are the
    // poet and the first three lines. Display remembers the chosen mode, while VisibleRows can be
    // changed for the poem on screen.
    VisibleRows = Display == 1 ? 6 : 4;
    ReadingShown = false;
    MeaningShown = false;
    Poem = IndexOrStart(poem, PoemCount);
    ShowPoem();
}

QString TOndokuHyakuPages::Line(const client::CStringList* list, int i) const {
    if (!list || i < 0 || i >= static_cast<int>(list->size())) return QString();
    return QString::fromStdString((*list)[static_cast<size_t>(i)]);
}

void TOndokuHyakuPages::ShowPoem() {
    if (StorePosition) StorePosition(Poem);
    Seen.Mark(Poem);
    PanelMondaiNo->SetCaption(QStringLiteral("№%1").arg(Poem + 1));
    UpdateDisplay();
    for (int j = 0; j < 6; ++j) {
        // Within a poem's group, entries 0 to 5 are the poet and the lines, and entries 7 to 12
        // are their readings in the same order; entry 6 is not used here. Row 5 thus pairs entry 5
        // with entry 12.
        PoemLabels[j]->SetCaption(Line(Texts, LinesPerPoem * Poem + j));
        ReadingLabels[j]->SetCaption(Line(Texts, LinesPerPoem * Poem + 7 + j));
    }
    LabelTateGendai->SetCaption(Line(Meanings, Poem));
}

void TOndokuHyakuPages::UpdateDisplay() {
    LabelButtonUpper->SetCaption(VisibleRows == 6 ? QStringLiteral("上の句")
                                                  : QStringLiteral("上下句"));
    LabelButtonYomi->SetCaption(ReadingShown ? QStringLiteral("読み消去")
                                             : QStringLiteral("読み表示"));
    LabelButtonGendai->SetCaption(MeaningShown ? QStringLiteral("句表示")
                                               : QStringLiteral("現代語訳"));
    LabelButtonYomi->setVisible(!MeaningShown);
    LabelButtonUpper->setVisible(!MeaningShown);
    for (int j = 0; j < 6; ++j) {
        // Row 0, the poet, stays while the translation is shown; the lines give way to it. With
        // four visible rows and no translation, rows 0 to 3 appear and rows 4 and 5 are hidden.
        const bool poem = j < VisibleRows && (j == 0 || !MeaningShown);
        PoemLabels[j]->setVisible(poem);
        ReadingLabels[j]->setVisible(poem && ReadingShown);
    }
    LabelTateGendai->setVisible(MeaningShown);
}

void TOndokuHyakuPages::LabelButtonPageClick(TLabelButton* sender) {
    Poem = sender && sender->Tag == 1 ? WrapNext(Poem, 0, PoemCount) : WrapPrev(Poem, 0, PoemCount);
    MeaningShown = false;
    // Each new poem returns to the mode chosen at the start, so showing the missing lines lasts
    // for one poem. ReadingShown is not reset and carries over.
    VisibleRows = Display == 1 ? 6 : 4;
    ShowPoem();
}

void TOndokuHyakuPages::LabelButtonUpperClick() {
    // Display is left unchanged, because paging needs it to restore the chosen number of rows.
    VisibleRows = VisibleRows == 6 ? 4 : 6;
    UpdateDisplay();
}

void TOndokuHyakuPages::LabelButtonYomiClick() {
    ReadingShown = !ReadingShown;
    UpdateDisplay();
}

void TOndokuHyakuPages::LabelButtonGendaiClick() {
    MeaningShown = !MeaningShown;
    UpdateDisplay();
}

// ---------------------------------------------------------------------------
// The kana chart

void TOndokuAiueoPages::BuildPages(QWidget* form, QWidget* input, QWidget* play,
                                   uint32_t pageColor) {
    LabelStartMessage = MakeLabel(input, QStringLiteral("LabelStartMessage"),
                                  QStringLiteral("準備ができたら、スタートしてください。"), 30, 200,
                                  864, 60, 40, Qt::AlignCenter);
    LabelComment = MakeTate(play, QStringLiteral("LabelComment"), 858, 24, 50, 560, 50,
                            platform::clYellow, pageColor, QString());
    LabelComment->SetCaption(QStringLiteral("大きな声で読みましょう"));
    // Five columns of ten cells run from right to left. Cells 1-5 are large and evenly spaced;
    // 6-10 alternate small and large in the same strip. The two sets overlap, as cell 2 ends at y
    // 244 and cell 7 starts at 232, so it matters that ShowChartPage hides empty cells.
    for (int k = 0; k < 5; ++k) {
        const int x = 696 - 136 * k;
        static const int bigTops[5] = {32, 144, 256, 368, 480};
        for (int m = 1; m <= 10; ++m) {
            int lx = x, ly = 0, size = 100, px = 100;
            if (m <= 5) {
                ly = bigTops[m - 1];
            } else if (m == 7 || m == 9) {
                ly = m == 7 ? 232 : 432;
            } else {
                lx = x + 40;
                ly = m == 6 ? 120 : (m == 8 ? 320 : 520);
                size = 65;
                px = 70;
            }
            QLabel* l = MakeLabel(play, QStringLiteral("Label%1").arg(10 * k + m), QString(), lx,
                                  ly, size, size, px, Qt::AlignCenter);
            l->setFont(platform::MakeFont(QStringLiteral("ＭＳ ゴシック"), -px));
            // Names count from 1 and the array from 0: k = 2 and m = 7 give Label27 at index 26.
            // ShowChartPage relies on this order to match labels with chart cells.
            CellLabels[10 * k + m - 1] = l;
        }
    }
    LabelButtonNextPage = MakeButton(play, QStringLiteral("LabelButtonNextPage"),
                                     QStringLiteral("次へ"), 10, 480, 132, 100, kit::ButtonColor);
    LabelButtonPrevPage = MakeButton(play, QStringLiteral("LabelButtonPrevPage"),
                                     QStringLiteral("前へ"), 10, 32, 132, 100, kit::ButtonColor);
    LabelButtonExit = MakeButton(play, QStringLiteral("LabelButtonExit"), QStringLiteral("やめる"),
                                 10, 256, 132, 100, BarButtonColor);
    LabelButtonNextPage->OnMouseUp = [this](TLabelButton* s, Qt::MouseButton b, int x, int y) {
        // The button handles its own release first, because TurnPage may hide that very button on
        // reaching the first or last page.
        s->FMouseUp(s, b, x, y);
        if (b == Qt::LeftButton) TurnPage(1);
    };
    LabelButtonPrevPage->OnMouseUp = [this](TLabelButton* s, Qt::MouseButton b, int x, int y) {
        s->FMouseUp(s, b, x, y);
        if (b == Qt::LeftButton) TurnPage(-1);
    };
    (void)form;
}

void TOndokuAiueoPages::ShowChartPage() {
    // The index is brought into range before it is used, so callers may step past either end.
    if (PageIndex < 0) PageIndex = 0;
    if (PageIndex > CKanaChart::LastPage) PageIndex = CKanaChart::LastPage;
    LabelButtonNextPage->setVisible(PageIndex < CKanaChart::LastPage);
    LabelButtonPrevPage->setVisible(PageIndex > 0);
    LabelButtonExit->setVisible(PageIndex == CKanaChart::LastPage);
    for (int i = 0; i < PageCells; ++i) {
        // Cells run on from page to page: with fifty cells a page, label 3 on page 1 shows cell
        // 53. Past the end of the chart the text stays empty and the label is hidden.
        const int t = PageCells * PageIndex + i;
        const QString text = t < CKanaChart::CellCount ? CKanaChart::Cell(t) : QString();
        CellLabels[i]->setText(text);
        CellLabels[i]->setVisible(!text.isEmpty());
    }
}

void TOndokuAiueoPages::TurnPage(int step) {
    // There is no range check here: a step back from page 0 gives -1, which ShowChartPage sets to
    // 0 again.
    PageIndex += step;
    ShowChartPage();
}

}  // namespace exercises
