/*
 * Builds the pages of a text-reading exercise and runs them: a list of texts with sizes to choose
 * from, and a play page that shows the chosen text. BuildPages must come first, since the other
 * methods use its widgets without testing them; SetStore then supplies the texts and fills the
 * list. A click on a title sets CurrentText and Continuing and calls OnTextChosen, whose receiver
 * is expected to call OpenText. From then on page turns, jumps and bookmarks work on OndokuBun,
 * and ShowPageState brings the buttons and the counter back in line after a page change.
 */
#include "exercises/pages/Reibunpages.h"

#include <QLabel>
#include <algorithm>

#include "client/components/Labelbutton.h"
#include "client/components/Ondokulabel.h"
#include "client/components/Panel.h"
#include "client/components/_framepageselect.h"
#include "client/content/Dbondokureibun.h"
#include "exercises/kit/Pagebuilders.h"
#include "platform/Colors.h"
#include "platform/MessageBox.h"

namespace exercises {

using client::TLabelButton;
using client::TPanel;
using kit::MakeButton;
using kit::MakeLabel;
using kit::MakePanel;
using kit::MakeQuestionPanel;

namespace {

constexpr uint32_t RowColor = 0x6D4A2A;
constexpr uint32_t NumberColor = 0x9D6A3A;
constexpr uint32_t BookmarkColor = 0x4A9A6D;
constexpr uint32_t BookmarkNumberColor = 0x8CD89D;
constexpr uint32_t BarColor = 8404992;
// Ten rows from 104 in steps of 50 put the last at 554; being 48 high it ends at 602, inside the
// 608 of PanelList.
constexpr int RowTop = 104;
constexpr int RowStep = 50;

}  // namespace

// The click handlers capture this, so the object must stay at its address for as long as the form
// can deliver clicks.
void TReibunPages::BuildPages(QWidget* form, QWidget* input, QWidget* play, uint32_t pageColor,
                              int mode) {
    Mode = mode;
    // Conditions page: list pages and sizes on the left, the list on the right.
    PanelPageChange = MakePanel(input, QStringLiteral("PanelPageChange"), QString(), 10, 10, 196,
                                372, 0x404040, 30);
    MakeLabel(PanelPageChange, QStringLiteral("LabelPageChange"), QStringLiteral("ページ切替"), 0,
              4, 196, 40, 30, Qt::AlignCenter);
    // Two columns, filled row by row: i = 3 lands at x 102, y 114. The buttons start hidden, and
    // SetStore shows as many as the list needs.
    for (int i = 0; i < MaxListPages; ++i) {
        auto* b = MakeButton(PanelPageChange, QStringLiteral("LabelButtonPage%1").arg(i + 1),
                             QString::number(i + 1), 8 + (i % 2) * 94, 50 + (i / 2) * 64, 86, 56,
                             client::CLabelButtonSelect::UnselectedColor, 34);
        // Tags count from 1, as CLabelButtonSelect is used here; ShowTextList counts pages from 0,
        // so the handler subtracts one.
        b->Tag = i + 1;
        b->hide();
        QObject::connect(b, &TLabelButton::clicked, form, [this, b] { LabelButtonPageNoClick(b); });
        LabelButtonPage[i] = b;
    }
    PanelSize =
        MakePanel(input, QStringLiteral("PanelSize"), QString(), 10, 392, 196, 226, 0x404040, 30);
    MakeLabel(PanelSize, QStringLiteral("LabelSize"), QStringLiteral("文字サイズ"), 0, 4, 196, 40,
              30, Qt::AlignCenter);
    static const char16_t* const sizeCaptions[3] = {u"大", u"中", u"小"};
    for (int i = 0; i < 3; ++i) {
        auto* b = MakeButton(PanelSize, QStringLiteral("LabelButtonSize%1").arg(i + 1),
                             QString::fromUtf16(sizeCaptions[i]), 8 + i * 62, 56, 56, 150,
                             client::CLabelButtonSelect::UnselectedColor, 40 - 4 * i);
        b->Tag = i + 1;
        QObject::connect(b, &TLabelButton::clicked, form, [this, b] { LabelButtonSizeClick(b); });
        SizeSelect.Add(b);
        LabelButtonSize[i] = b;
        // The labels run from small to large while the buttons run from large to small. Size 1 (大)
        // therefore belongs to SizeLabels[2], which is 56 px high; OpenText reverses the index in
        // the same way.
        const int px = SizePixels[3 - i];  // LabelFont1 28, LabelFont2 38, LabelFont3 56
        SizeLabels[i] =
            MakeLabel(input, QStringLiteral("LabelFont%1").arg(i + 1), QString(), 0, 0, px, px, px);
        // Never shown to the reader: OpenText only reads the label's height as the font height.
        SizeLabels[i]->hide();
    }

    PanelList =
        MakePanel(input, QStringLiteral("PanelList"), QString(), 216, 10, 698, 608, 0x202020, 30);
    LabelMessage = MakeLabel(PanelList, QStringLiteral("LabelMessage"),
                             QStringLiteral("例文を選択してください。"), 12, 4, 680, 44, 34);
    PanelNo11 = MakePanel(PanelList, QStringLiteral("PanelNo11"), QStringLiteral("続"), 6, 50, 60,
                          48, platform::clGrayText, 30);
    LabelButton11 = MakeButton(PanelList, QStringLiteral("LabelButton11"), QStringLiteral(" "), 70,
                               50, 622, 48, platform::clGrayText, 30);
    // The ten title rows pass 1 to 10, so 11 is free to mark the bookmark row in TitleClicked.
    LabelButton11->Tag = 11;
    LabelButton11->SetAlignment(client::taLeftJustify);
    QObject::connect(LabelButton11, &TLabelButton::clicked, form, [this] { TitleClicked(11); });
    for (int j = 0; j < RowsPerPage; ++j) {
        NumberPanels[j] = MakePanel(PanelList, QStringLiteral("PanelNo%1").arg(j + 1), QString(), 6,
                                    RowTop + RowStep * j, 60, 48, NumberColor, 28);
        TitleButtons[j] = MakeButton(PanelList, QStringLiteral("LabelButton%1").arg(j + 1),
                                     QString(), 70, RowTop + RowStep * j, 622, 48, RowColor, 30);
        TitleButtons[j]->Tag = j + 1;
        TitleButtons[j]->SetAlignment(client::taLeftJustify);
        QObject::connect(TitleButtons[j], &TLabelButton::clicked, form,
                         [this, j] { TitleClicked(j + 1); });
    }
    // Needs the rows and LabelButton11 in place, because it moves the former and reads the
    // position of the latter.
    ArrangeForMode(mode);

    // Play page.
    OndokuBun = new client::TOndokuLabel(play);
    OndokuBun->setObjectName(QStringLiteral("OndokuBun"));
    OndokuBun->setGeometry(0, 0, 925, 563);
    OndokuBun->SetColor(pageColor);
    OndokuBun->SetFontHeight(54);
    PanelFunction =
        MakePanel(play, QStringLiteral("PanelFunction"), QString(), 0, 563, 924, 65, 0x202020, 30);
    LabelButtonPageSet = MakeButton(PanelFunction, QStringLiteral("LabelButtonPageSet"),
                                    QStringLiteral("頁指定"), 6, 4, 150, 57, BarColor, 34);
    LabelButtonSave = MakeButton(PanelFunction, QStringLiteral("LabelButtonSave"),
                                 QStringLiteral("しおり"), 164, 4, 150, 57, BarColor, 34);
    LabelButtonExit = MakeButton(PanelFunction, QStringLiteral("LabelButtonExit"),
                                 QStringLiteral("選択"), 322, 4, 150, 57, BarColor, 34);
    // The page counter below starts at the same x of 322, so the two would overlap if both were
    // visible.
    LabelButtonExit->hide();
    LabelPageNo = MakePanel(PanelFunction, QStringLiteral("LabelPageNo"), QString(), 322, 4, 240,
                            57, 0x202020, 34);
    // 前へ stands to the right of 次へ, in keeping with vertical Japanese text, which advances from
    // right to left.
    LabelButtonPagePrev = MakeButton(PanelFunction, QStringLiteral("LabelButtonPagePrev"),
                                     QStringLiteral("前へ"), 752, 4, 166, 57, kit::ButtonColor, 34);
    LabelButtonPagePrev->Tag = 2;
    LabelButtonPageNext = MakeButton(PanelFunction, QStringLiteral("LabelButtonPageNext"),
                                     QStringLiteral("次へ"), 578, 4, 166, 57, kit::ButtonColor, 34);
    LabelButtonPageNext->Tag = 1;
    // One handler serves both buttons and tells them apart by Tag: 1 goes forward, anything else
    // goes back.
    for (TLabelButton* b : {LabelButtonPageNext, LabelButtonPagePrev})
        QObject::connect(b, &TLabelButton::clicked, form,
                         [this, b] { LabelButtonPageUpDownClick(b); });
    QObject::connect(LabelButtonPageSet, &TLabelButton::clicked, form,
                     [this] { LabelButtonPageSetClick(); });
    QObject::connect(LabelButtonSave, &TLabelButton::clicked, form,
                     [this] { LabelButtonSaveClick(); });

    FramePageSelect1 = new client::TFramePageSelect(play, QStringLiteral("FramePageSelect1"));
    FramePageSelect1->move((924 - FramePageSelect1->width()) / 2, 80);
    FramePageSelect1->hide();
    QObject::connect(FramePageSelect1->LabelButtonTopPage, &TLabelButton::clicked, form,
                     [this] { FramePageSelect1LabelButtonTopPageClick(); });
    QObject::connect(FramePageSelect1->LabelButtonLastPage, &TLabelButton::clicked, form,
                     [this] { FramePageSelect1LabelButtonLastPageClick(); });
    QObject::connect(FramePageSelect1->LabelButtonOK, &TLabelButton::clicked, form,
                     [this] { FramePageSelect1LabelButtonOKClick(); });
    QObject::connect(FramePageSelect1->LabelButtonCancel, &TLabelButton::clicked, form,
                     [this] { FramePageSelect1LabelButtonCancelClick(); });

    PanelRecCheck = MakeQuestionPanel(play, QStringLiteral("PanelRecCheck"),
                                      QStringLiteral("このページを記憶しますか？"), 162, 180, 600,
                                      220, 0x800000, 36);
    // The question stays at the top of the panel, clear of the two buttons that begin at y 110.
    PanelRecCheck->SetAlignment(Qt::AlignHCenter | Qt::AlignTop);
    LabelButtonYes = MakeButton(PanelRecCheck, QStringLiteral("LabelButtonYes"),
                                QStringLiteral("はい"), 80, 110, 200, 80, kit::ButtonColor);
    // Only Tag 1 stores the bookmark in LabelButtonCheckClick; the other button merely closes the
    // question.
    LabelButtonYes->Tag = 1;
    LabelButtonNo = MakeButton(PanelRecCheck, QStringLiteral("LabelButtonNo"),
                               QStringLiteral("いいえ"), 320, 110, 200, 80, BarColor);
    LabelButtonNo->Tag = 2;
    for (TLabelButton* b : {LabelButtonYes, LabelButtonNo})
        QObject::connect(b, &TLabelButton::clicked, form, [this, b] { LabelButtonCheckClick(b); });
    PanelRecCheck->hide();
}

// Can be called again to change the mode. For mode 1 it only places the rows; the bookmark row
// stays as it was until ShowBookmarkRow decides whether to show it.
void TReibunPages::ArrangeForMode(int mode) {
    Mode = mode;
    const bool aloud = mode == 0;
    for (int j = 0; j < RowsPerPage; ++j) {
        // Reading aloud has no bookmark row: the rows move up into its place.
        const int y = aloud ? LabelButton11->y() + 4 + 54 * j : RowTop + RowStep * j;
        NumberPanels[j]->move(NumberPanels[j]->x(), y);
        TitleButtons[j]->move(TitleButtons[j]->x(), y);
    }
    if (aloud) {
        LabelButton11->hide();
        PanelNo11->hide();
    }
}

// A null store is accepted and gives an empty list. A store that is passed in must outlive its use
// here, as only the pointer is kept.
void TReibunPages::SetStore(client::CDBOndokuReibun* store) {
    Store = store;
    TextCount = store ? store->Count : 0;
    // Rounds up, so 23 texts give (23 + 9) / 10 = 3 pages.
    ListPageCount = (TextCount + RowsPerPage - 1) / RowsPerPage;
    // Even an empty list has one page, which keeps page 0 valid for ShowTextList.
    if (ListPageCount < 1) ListPageCount = 1;
    // Ten list pages hold a hundred texts; the list shows those.
    if (ListPageCount > MaxListPages) ListPageCount = MaxListPages;
    // Cleared first so that a second call does not add the same buttons twice.
    ListPageSelect.Buttons.clear();
    for (int i = 0; i < MaxListPages; ++i) {
        LabelButtonPage[i]->setVisible(i < ListPageCount);
        if (i < ListPageCount) ListPageSelect.Add(LabelButtonPage[i]);
    }
    ShowTextList(0);
}

// k counts from 0 over the whole store, not within the list page. The caption begins with a space,
// and the author's brackets are left out when there is no author.
QString TReibunPages::EntryCaption(int k) const {
    if (!Store) return QStringLiteral(" ");
    const QString author = QString::fromStdString(Store->EntryAuthor(k));
    QString caption = QStringLiteral(" ");
    if (!author.isEmpty()) caption += QStringLiteral("【") + author + QStringLiteral("】　");
    return caption + QString::fromStdString(Store->EntryTitle(k));
}

void TReibunPages::ShowTextList(int page) {
    // The bookmark is asked for again on each call, so showing the list again picks up one stored
    // in the meantime.
    ShowBookmarkRow();
    // An empty list says why it is empty.
    LabelMessage->setText(TextCount > 0 ? QStringLiteral("例文を選択してください。")
                                        : QStringLiteral("文章がまだ登録されていません。"));
    // A page out of range falls back to the first instead of being refused.
    if (page < 0 || page >= ListPageCount) page = 0;
    ListPageSelect.Select(page + 1);
    ListPage = page;
    FirstEntry = page * RowsPerPage;
    for (int j = 0; j < RowsPerPage; ++j) {
        // On page 2 FirstEntry is 20; with 23 texts, rows 0 to 2 show numbers 21 to 23 and the
        // other seven are hidden.
        const int k = FirstEntry + j;
        const bool shown = k < TextCount;
        if (shown) {
            TitleButtons[j]->SetCaption(EntryCaption(k));
            NumberPanels[j]->SetCaption(QString::number(k + 1));
        }
        TitleButtons[j]->setVisible(shown);
        NumberPanels[j]->setVisible(shown);
    }
}

void TReibunPages::ShowBookmarkRow() {
    int text = -1;
    // A bookmark naming a text the copy no longer has is no bookmark.
    const bool found =
        Mode == 1 && LoadBookmarkText && LoadBookmarkText(text) && text >= 0 && text < TextCount;
    if (found) {
        BookmarkText = text;
        LabelButton11->SetColor(BookmarkColor);
        PanelNo11->SetColor(BookmarkNumberColor);
        LabelButton11->SetCaption(EntryCaption(text));
        LabelButton11->show();
        PanelNo11->show();
    } else {
        // The -1 makes TitleClicked ignore the bookmark row.
        BookmarkText = -1;
        LabelButton11->SetColor(platform::clGrayText);
        PanelNo11->SetColor(platform::clGrayText);
        LabelButton11->SetCaption(QStringLiteral(" "));
        LabelButton11->hide();
        PanelNo11->hide();
    }
}

// Tags 1 to 10 are rows of the current list page: with FirstEntry 20, tag 3 chooses text 22. Both
// CurrentText and Continuing are set before the hook runs, since OpenText reads them.
void TReibunPages::TitleClicked(int tag) {
    if (tag == 11) {
        if (BookmarkText < 0) return;
        CurrentText = BookmarkText;
        Continuing = true;
    } else {
        Continuing = false;
        CurrentText = FirstEntry + tag - 1;
    }
    if (OnTextChosen) OnTextChosen();
}

// Sets the choice without calling StoreSize, unlike a click on a size button.
void TReibunPages::SelectSize(int size) {
    SizeIndex = size >= 1 && size <= 3 ? size : 2;
    SizeSelect.Select(SizeIndex);
}

// Selects the text, settles size and page, then fills the play page. The page comes from the
// bookmark when continuing, otherwise from the positions file, otherwise it is the first.
bool TReibunPages::OpenText() {
    SizeIndex = SizeSelect.Selected >= 1 && SizeSelect.Selected <= 3 ? SizeSelect.Selected : 2;
    // Results 1 and 2 mean the text cannot be opened. A missing store counts as 1, so the lines
    // after the return can rely on Store.
    const int selected = Store ? Store->Select(CurrentText) : 1;
    if (selected == 1 || selected == 2) {
        platform::ShowMessageBox(MessageParent,
                                 TextNotOpenedText
                                     ? TextNotOpenedText(selected)
                                     : QStringLiteral("この文章を読み込めませんでした。\n"
                                                      "文章の登録を確かめてください。"),
                                 QStringLiteral("ソルネ"), platform::MsgIcon::Warning);
        return false;
    }
    int page = 0;
    int first = 0, second = 0;
    // The size changes for this opening only: SizeSelect keeps the user's choice, and the next
    // call starts from it again.
    if (Store->ReadIniPosition(first, second) && first >= 1 && first <= 3) {
        // The older positions file overrides the chosen size.
        SizeIndex = first;
        page = second;
    }
    // Font height and text are set before a character position is turned into a page and before
    // PageCount is read. Size 1 takes SizeLabels[2], 56 px.
    OndokuBun->SetFontHeight(SizeLabels[3 - SizeIndex]->height());
    OndokuBun->SetStringList(Store->Text);
    // One line that is not empty is enough; LabelButtonCheckClick stores no bookmark without it.
    HasText = false;
    for (const std::string& line : Store->Text) HasText = HasText || !line.empty();
    // The bookmark holds a character position, not a page number, so it can be turned into a page
    // at whatever size is now in use. If no position can be loaded, the text opens as if chosen
    // from its title row.
    if (Continuing) {
        int position = 0;
        if (LoadBookmarkPosition && LoadBookmarkPosition(CurrentText, position))
            OndokuBun->MojiPosToPageNo(position, page);
        else
            Continuing = false;
    }
    // A page that does not exist in this layout becomes the first page.
    if (page < 0 || page >= OndokuBun->PageCount) page = 0;
    OndokuBun->SetPageNo(page);
    ShowPageState();
    return true;
}

// Stops at the first text that opens. It calls Select on the shared store, so OpenText makes its
// own Select before it reads Text.
bool TReibunPages::AnyTextOpens() {
    if (!Store) return false;
    // Texts beyond the ten list pages cannot be chosen, so they do not count: of 130 texts only
    // the first 100 are tried.
    const int listed = std::min(TextCount, RowsPerPage * MaxListPages);
    for (int i = 0; i < listed; ++i) {
        const int selected = Store->Select(i);
        if (selected != 1 && selected != 2) return true;
    }
    return false;
}

// Also closes the page jump and brings back the function bar, so each way out of the jump ends
// here.
void TReibunPages::ShowPageState() {
    FramePageSelect1->hide();
    PanelFunction->show();
    // PageNo counts from 0. On the first of 12 pages only 次へ shows and the counter reads "1 / 12
    // 頁"; a text of one page shows neither button.
    LabelButtonPageNext->setVisible(OndokuBun->PageNo < OndokuBun->PageCount - 1);
    LabelButtonPagePrev->setVisible(OndokuBun->PageNo > 0);
    LabelPageNo->SetCaption(
        QString::asprintf("%d / %d 頁", OndokuBun->PageNo + 1, OndokuBun->PageCount));
}

void TReibunPages::LabelButtonPageNoClick(TLabelButton* sender) {
    if (sender) ShowTextList(sender->Tag - 1);
}

// A click on the size already chosen does nothing, so StoreSize hears only of changes. The new
// size takes effect at the next OpenText.
void TReibunPages::LabelButtonSizeClick(TLabelButton* sender) {
    if (!sender || sender->Tag == SizeSelect.Selected) return;
    SizeSelect.Select(sender->Tag);
    if (StoreSize) StoreSize(sender->Tag);
}

// The range is not tested here: ShowPageState hides the button that would lead past either end.
void TReibunPages::LabelButtonPageUpDownClick(TLabelButton* sender) {
    if (sender && sender->Tag == 1)
        OndokuBun->SetPageNo(OndokuBun->PageNo + 1);
    else
        OndokuBun->SetPageNo(OndokuBun->PageNo - 1);
    ShowPageState();
}

void TReibunPages::LabelButtonPageSetClick() {
    FramePageSelect1->SetMaxPage(OndokuBun->PageCount);
    FramePageSelect1->SetPage(0);
    FramePageSelect1->show();
    FramePageSelect1->raise();
    // With the bar hidden, pages cannot be turned or a bookmark asked for while the jump is open;
    // ShowPageState shows it again.
    PanelFunction->hide();
}

void TReibunPages::FramePageSelect1LabelButtonTopPageClick() {
    OndokuBun->SetPageNo(0);
    ShowPageState();
}

void TReibunPages::FramePageSelect1LabelButtonLastPageClick() {
    OndokuBun->SetPageNo(OndokuBun->PageCount - 1);
    ShowPageState();
}

// The frame's page counts from 1 and the label's from 0, so an entry of 5 becomes SetPageNo(4).
void TReibunPages::FramePageSelect1LabelButtonOKClick() {
    OndokuBun->SetPageNo(FramePageSelect1->Page() - 1);
    ShowPageState();
}

// The page was not touched while the jump was open, so restoring the page state is all that
// cancelling takes.
void TReibunPages::FramePageSelect1LabelButtonCancelClick() { ShowPageState(); }

// Only asks the question; LabelButtonCheckClick does the storing once it is answered.
void TReibunPages::LabelButtonSaveClick() {
    PanelRecCheck->show();
    PanelRecCheck->raise();
}

// Stores the character position that GetMojiPos reports, which OpenText later turns back into a
// page. If a condition fails, the question closes without storing or telling the user.
void TReibunPages::LabelButtonCheckClick(TLabelButton* sender) {
    int position = 0;
    // An empty text has no first character, so it keeps no bookmark.
    if (sender && sender->Tag == 1 && HasText && OndokuBun->GetMojiPos(position) && StoreBookmark)
        StoreBookmark(CurrentText, position);
    PanelRecCheck->hide();
}

}  // namespace exercises
