/*
 * Lists the stored texts of one of two reading exercises and, on a second panel laid over the
 * list, adds, edits or deletes one of them. ShowReadingTexts is the hub: it sets Mode, fills and
 * switches the panels, and BitBtnExecClick later reads Mode to choose the operation. rows_ mirrors
 * the list by position, while body_ holds the text's bytes apart from the memo that shows them. An
 * edit first loads the stored text, so that SaveEdit can tell whether anything changed since. A
 * completed store or delete goes back to the list, which is then read from the database again.
 */
#include "manager/content/_formreadingtextsetup.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTreeWidget>
#include <cerrno>

#include "manager/content/Contentui.h"
#include "manager/shell/Storequestion.h"
#include "manager/shell/_datamoduledb.h"
#include "manager/shell/_datamodulemsg.h"
#include "platform/Cp932.h"
#include "platform/FileLayer.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "platform/TextLimit.h"

namespace manager {

namespace {

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption, int x, int y,
                        int w = 90) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(x, y, w, 30);
    return b;
}

// The label text also serves as the field's name for the limit. The limit of 100 counts CP932
// bytes, not characters: 100 ASCII letters fill the field, but so do 50 kanji at two bytes each.
QLineEdit* MakeEdit(QWidget* parent, const char* name, const QString& label, int y) {
    auto* l = new QLabel(label, parent);
    l->setGeometry(16, y + 3, 80, 18);
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setGeometry(100, y, 400, 24);
    platform::LimitTextField(e,
                             {.Unit = platform::LimitUnit::Cp932Bytes, .Max = 100, .Name = label});
    return e;
}

QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

TFormReadingTextSetup::TFormReadingTextSetup(QWidget* owner) : TFormBase(owner) {
    setObjectName("FormReadingTextSetup");
    SetCaption(QStringLiteral("文章登録"));
    resize(DesignWidth + 10, DesignHeight);
    // Both panels get this same rectangle, so just one of them may be visible at a time;
    // ShowReadingTexts does the switching.
    const QRect all(0, 0, DesignWidth + 10, DesignHeight);

    PanelList = new QWidget(this);
    PanelList->setObjectName("PanelList");
    PanelList->setGeometry(all);
    auto* heading = new QLabel(QStringLiteral("登録文章一覧"), PanelList);
    heading->setGeometry(8, 6, 200, 18);
    TabCng = new QTabBar(PanelList);
    TabCng->setObjectName("TabCng");
    TabCng->setGeometry(8, 26, 632, 26);
    // The order of the tabs matters: SecondTab takes index 0 as the first exercise and any other
    // index as the second.
    TabCng->addTab(QStringLiteral("音読文章"));
    TabCng->addTab(QStringLiteral("読書文章"));
    ListReadingText = new QTreeWidget(PanelList);
    ListReadingText->setObjectName("ListReadingText");
    ListReadingText->setGeometry(8, 52, 632, 322);
    content::SetupList(ListReadingText);
    ListReadingText->setColumnCount(4);
    ListReadingText->setHeaderLabels({QStringLiteral("最終更新日"), QStringLiteral("題名"),
                                      QStringLiteral("作者"), QStringLiteral("公開")});
    const int widths[4] = {80, 170, 170, 80};
    for (int i = 0; i < 4; ++i) ListReadingText->setColumnWidth(i, widths[i]);
    ListReadingText->headerItem()->setTextAlignment(3, Qt::AlignCenter);
    BitBtnUp = MakeButton(PanelList, "BitBtnUp", QStringLiteral("↑上へ"), 8, 382);
    BitBtnDown = MakeButton(PanelList, "BitBtnDown", QStringLiteral("↓下へ"), 104, 382);
    BitBtnIns = MakeButton(PanelList, "BitBtnIns", QStringLiteral("新規"), 358, 382);
    BitBtnUpd = MakeButton(PanelList, "BitBtnUpd", QStringLiteral("編集"), 454, 382);
    BitBtnDel = MakeButton(PanelList, "BitBtnDel", QStringLiteral("削除"), 550, 382);

    PanelDetail = new QWidget(this);
    PanelDetail->setObjectName("PanelDetail");
    PanelDetail->setGeometry(all);
    LabelDetailTitle = new QLabel(PanelDetail);
    LabelDetailTitle->setObjectName("LabelDetailTitle");
    LabelDetailTitle->setGeometry(8, 6, 400, 22);
    QFont bold = LabelDetailTitle->font();
    bold.setBold(true);
    bold.setPixelSize(15);
    LabelDetailTitle->setFont(bold);
    EditTitleKana = MakeEdit(PanelDetail, "EditTitleKana", QStringLiteral("題名カナ"), 36);
    EditAuthorKana = MakeEdit(PanelDetail, "EditAuthorKana", QStringLiteral("作者カナ"), 66);
    EditTitle = MakeEdit(PanelDetail, "EditTitle", QStringLiteral("題名"), 96);
    EditAuthor = MakeEdit(PanelDetail, "EditAuthor", QStringLiteral("作者"), 126);
    CheckUsed = new QCheckBox(QStringLiteral("公開しない"), PanelDetail);
    CheckUsed->setObjectName("CheckUsed");
    CheckUsed->setGeometry(520, 38, 110, 20);
    LabelName = new QLabel(PanelDetail);
    LabelName->setObjectName("LabelName");
    LabelName->setGeometry(16, 164, 200, 18);
    ButtonReadingTextAdd =
        MakeButton(PanelDetail, "ButtonReadingTextAdd", QStringLiteral("読み込み"), 540, 156, 100);
    MemoReadingText = new QPlainTextEdit(PanelDetail);
    MemoReadingText->setObjectName("MemoReadingText");
    MemoReadingText->setGeometry(8, 190, 632, 184);
    // Typing here would be lost, because the save methods pass body_ to the database and do not
    // read the memo back.
    MemoReadingText->setReadOnly(true);
    MemoReadingText->setLineWrapMode(QPlainTextEdit::NoWrap);
    MemoReadingText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MemoReadingText->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    BitBtnExec = MakeButton(PanelDetail, "BitBtnExec", QStringLiteral("登録"), 454, 382);
    BitBtnBack = MakeButton(PanelDetail, "BitBtnBack", QStringLiteral("戻る"), 550, 382);

    connect(BitBtnIns, &QPushButton::clicked, this, [this] { ShowReadingTexts(rtmNew); });
    connect(BitBtnUpd, &QPushButton::clicked, this, [this] { ShowReadingTexts(rtmEdit); });
    connect(BitBtnDel, &QPushButton::clicked, this, [this] { ShowReadingTexts(rtmDelete); });
    connect(BitBtnBack, &QPushButton::clicked, this, [this] {
        // A refusal in AskToLeave keeps Mode, the fields and the body as they are.
        if (AskToLeave(PanelDetail)) ShowReadingTexts(rtmList);
    });
    // Connected after the tabs were added on purpose: the first addTab already changes the current
    // tab, and a refresh at that point would reach for widgets that do not exist yet.
    connect(TabCng, &QTabBar::currentChanged, this, [this] { ShowReadingTexts(rtmList); });
    connect(ListReadingText, &QTreeWidget::itemDoubleClicked, this,
            [this] { ListReadingTextDblClick(); });
    connect(ListReadingText, &QTreeWidget::itemSelectionChanged, this,
            [this] { UpdateListButtons(); });
    connect(BitBtnUp, &QPushButton::clicked, this, [this] { MoveSelected(-1); });
    connect(BitBtnDown, &QPushButton::clicked, this, [this] { MoveSelected(1); });
    connect(ButtonReadingTextAdd, &QPushButton::clicked, this,
            [this] { ButtonReadingTextAddClick(); });
    connect(BitBtnExec, &QPushButton::clicked, this, [this] { BitBtnExecClick(); });
    // The first fill has to come last, as it uses widgets from both panels.
    ShowReadingTexts(rtmList);
}

bool TFormReadingTextSetup::SecondTab() const { return TabCng->currentIndex() != 0; }
// The id follows the tab at the moment of the call. It holds steady during an edit because TabCng
// is a child of PanelList, which is hidden while the detail panel is up; a save therefore goes to
// the same exercise the text was opened from.
int TFormReadingTextSetup::TrainingID() const { return SecondTab() ? 26 : 14; }

// Gives -1 when no row is selected. The current item alone is not enough, since Qt can keep an
// item current after its selection is gone.
int TFormReadingTextSetup::SelectedRow() const {
    QTreeWidgetItem* item = ListReadingText->currentItem();
    if (!item || !item->isSelected()) return -1;
    return ListReadingText->indexOfTopLevelItem(item);
}

// With three rows, row 0 can only go down and row 2 only up; with no selection row is -1 and all
// four buttons are disabled. A single row can be edited or deleted but not moved.
void TFormReadingTextSetup::UpdateListButtons() {
    const int row = SelectedRow();
    const int n = ListReadingText->topLevelItemCount();
    BitBtnUpd->setEnabled(row >= 0);
    BitBtnDel->setEnabled(row >= 0);
    BitBtnUp->setEnabled(row > 0);
    BitBtnDown->setEnabled(row >= 0 && row < n - 1);
}

// Keeps the bytes exactly as given for storing, and shows a decoded copy. Everything that replaces
// the body must come through here, or the memo and body_ would drift apart.
void TFormReadingTextSetup::SetBody(const std::string& body) {
    body_ = body;
    std::string shown;
    // Bytes that do not decode give an empty memo, yet body_ still holds them.
    if (!platform::TryFromCp932(body_, shown)) shown.clear();
    QString text = Q(shown);
    // Done on the displayed copy; the CR LF breaks in body_ stay.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    MemoReadingText->setPlainText(text);
}

// Used to show a text for deletion without letting it be changed. BitBtnExec and BitBtnBack are
// left out so that the deletion can still be confirmed or abandoned.
void TFormReadingTextSetup::SetDetailEnabled(bool on) {
    for (QWidget* w :
         std::initializer_list<QWidget*>{EditTitleKana, EditAuthorKana, EditTitle, EditAuthor,
                                         CheckUsed, MemoReadingText, ButtonReadingTextAdd})
        w->setEnabled(on);
}

// Takes one of the ReadingTextMode values. The list mode rereads the database each time, the new
// mode empties the fields, and the edit and delete modes share one load and differ in whether the
// fields are enabled and in their captions.
void TFormReadingTextSetup::ShowReadingTexts(int mode) {
    Mode = mode;
    const bool second = SecondTab();
    LabelName->setText(second ? QStringLiteral("読書文章データ")
                              : QStringLiteral("音読文章データ"));
    if (mode == rtmList) {
        CurrentReadingTextID.clear();
        // Emptied before the query, so that a failed read leaves an empty list instead of the rows
        // of the other tab.
        rows_.clear();
        try {
            rows_ = CDBReadingText(*DataModuleDB).ListTexts(TrainingID());
        } catch (...) {
            ShowErrorFor(std::current_exception());
        }
        ListReadingText->clear();
        // Filled in the order of rows_, because MoveSelected uses a row's position in the list as
        // its index there.
        for (const CReadingTextRow& r : rows_) {
            auto* item = new QTreeWidgetItem(ListReadingText,
                                             {Q(r.Date), Q(r.Title), Q(r.Author), Q(r.UsedMark)});
            item->setTextAlignment(3, Qt::AlignCenter);
            // LoadText gets the id back from this role of column 0.
            item->setData(0, Qt::UserRole, r.ReadingTextID);
        }
        // Refilling the list need not raise a selection change, so the buttons are brought up to
        // date here.
        UpdateListButtons();
        PanelList->show();
        PanelDetail->hide();
    } else if (mode == rtmNew) {
        CurrentReadingTextID.clear();
        CheckUsed->setChecked(false);
        for (QLineEdit* e : {EditTitleKana, EditAuthorKana, EditTitle, EditAuthor}) e->clear();
        // Drops the bytes of the text opened before; otherwise they would pass validation and be
        // stored under the new title.
        SetBody(std::string());
        SetDetailEnabled(true);
        LabelDetailTitle->setText(second ? QStringLiteral("読書文章新規登録")
                                         : QStringLiteral("音読文章新規登録"));
        BitBtnExec->setText(QStringLiteral("登録"));
        PanelDetail->show();
        PanelList->hide();
        // Comes after the fields have their starting values, so that these are what gets marked
        // and not what a previous text left there.
        MarkFieldsAsShown(PanelDetail);
        // What is typed next goes into the form's first field, not nowhere.
        FocusFirstField(PanelDetail);
    } else if (mode == rtmEdit || mode == rtmDelete) {
        if (!LoadText()) {
            // The panels have not been switched yet, so putting Mode back is enough: the list is
            // still on screen with its selection.
            Mode = rtmList;
            return;
        }
        SetDetailEnabled(mode == rtmEdit);
        if (mode == rtmEdit)
            LabelDetailTitle->setText(second ? QStringLiteral("読書文章編集")
                                             : QStringLiteral("音読文章編集"));
        else
            LabelDetailTitle->setText(second ? QStringLiteral("読書文章削除")
                                             : QStringLiteral("音読文章削除"));
        // One button serves both operations, so its caption has to be set again on every opening.
        BitBtnExec->setText(mode == rtmEdit ? QStringLiteral("登録") : QStringLiteral("削除"));
        PanelDetail->show();
        PanelList->hide();
        MarkFieldsAsShown(PanelDetail);
    }
}

// Fills the detail fields from the selected row. It gives false when nothing is selected, when the
// text is not found or when the database throws; a message is shown here for the last case alone.
bool TFormReadingTextSetup::LoadText() {
    const int row = SelectedRow();
    if (row < 0) return false;
    const std::string id =
        std::to_string(ListReadingText->topLevelItem(row)->data(0, Qt::UserRole).toInt());
    try {
        CReadingTextRow r;
        std::string body;
        if (!CDBReadingText(*DataModuleDB).ReadText(TrainingID(), id, r, body)) return false;
        // Set only after a successful read, so that the id and the fields belong to the same text.
        CurrentReadingTextID = id;
        // The checkbox means the opposite of Used: a text with Used true leaves it unticked.
        // Fields and SaveEdit depend on the same inversion.
        CheckUsed->setChecked(!r.Used);
        loadedUsed_ = r.Used;
        // The body is the stored one again, whatever file was read during an earlier edit.
        bodyRead_ = false;
        EditTitleKana->setText(Q(r.TitleKana));
        EditAuthorKana->setText(Q(r.AuthorKana));
        EditTitle->setText(Q(r.Title));
        EditAuthor->setText(Q(r.Author));
        // The stored body takes the same import step as a file, so body_ may differ from the bytes
        // in the database even before any edit.
        SetBody(CDBReadingText::ImportBody(body));
        return true;
    } catch (...) {
        ShowErrorFor(std::current_exception());
        return false;
    }
}

// A double click does not pass through the enabled state of BitBtnUpd, so the selection is checked
// here.
void TFormReadingTextSetup::ListReadingTextDblClick() {
    if (!rows_.empty() && SelectedRow() >= 0) ShowReadingTexts(rtmEdit);
}

// Replaces the body with a chosen file. A cancelled dialog, an unreadable file and bytes that are
// not CP932 each leave body_ and bodyRead_ as they were.
void TFormReadingTextSetup::ButtonReadingTextAddClick() {
    // A file dialog can change the working directory of the whole process, so it is noted here and
    // put back at the end for each of the branches between.
    const QString cwd = QDir::currentPath();
    const QString path =
        platform::GetOpenFileName(this, QString(), QString(), QStringLiteral("ﾃｷｽﾄﾌｧｲﾙ(*.txt)"));
    if (!path.isEmpty()) {
        std::string bytes;
        int err = 0;
        // Through the file layer: a named pipe or a device chosen here never holds the window.
        if (!platform::ReadWholeFile(QFile::encodeName(path).toStdString(),
                                     platform::FileKind::Content, bytes, &err)) {
            platform::ShowMessageBox(this,
                                     QString::fromStdString(platform::FileNotReadText(
                                         QDir::toNativeSeparators(path).toStdString(), err)),
                                     QStringLiteral("ソルヴァーネ"), platform::MsgIcon::Error);
        } else {
            // Imported before the check, so that the bytes tested are the very ones that will be
            // stored.
            const std::string body = CDBReadingText::ImportBody(bytes);
            std::string text;
            // Bytes that are not CP932 text would not reach the client intact.
            if (!platform::TryFromCp932(body, text))
                platform::ShowMessageBox(
                    this,
                    QStringLiteral("「%1」にシフトJISの文字として読めないバイトが含まれています。")
                        .arg(LabelName->text()),
                    QStringLiteral("ソルヴァーネ"), platform::MsgIcon::Error);
            else {
                SetBody(body);
                // Set even if the file holds the same text as before; SaveEdit then takes the
                // update path.
                bodyRead_ = true;
            }
        }
    }
    QDir::setCurrent(cwd);
}

CReadingTextFields TFormReadingTextSetup::Fields() const {
    CReadingTextFields f;
    // Trimmed as typed; a stored text's field as the program loaded it when nobody edited it.
    auto stored = [this](const QLineEdit* e) {
        // A stored title with a trailing space, left alone, goes back with that space; once the
        // user edits the field it is trimmed. In the new mode the first condition fails, so each
        // field is trimmed.
        const bool asLoaded = Mode == rtmEdit && !platform::EditedByUser(e);
        return (asLoaded ? e->text() : content::TrimLow(e->text())).toStdString();
    };
    f.TitleKana = stored(EditTitleKana);
    f.AuthorKana = stored(EditAuthorKana);
    f.Title = stored(EditTitle);
    f.Author = stored(EditAuthor);
    f.Used = !CheckUsed->isChecked();
    return f;
}

// Gathers all failures before showing them, so that the user sees them together. The save methods
// go on only when it returns true.
bool TFormReadingTextSetup::ValidateText() {
    std::vector<std::string> failed;
    // Trimmed first, so a title of blanks counts as missing. The two author fields have no such
    // check and may stay empty.
    if (content::TrimLow(EditTitle->text()).isEmpty()) failed.push_back("E080");
    if (content::TrimLow(EditTitleKana->text()).isEmpty()) failed.push_back("E086");
    // Tests body_ and not the memo, which can be empty although bytes are there.
    if (!CDBReadingText::HasText(body_)) failed.push_back(SecondTab() ? "E097" : "E083");
    const std::pair<const char*, QLineEdit*> edits[] = {{"題名カナ", EditTitleKana},
                                                        {"作者カナ", EditAuthorKana},
                                                        {"題名", EditTitle},
                                                        {"作者", EditAuthor}};
    for (auto [field, edit] : edits) {
        // A refusal comes back as a text and joins the message codes in the same list; an empty
        // one means the field can be stored.
        std::string refusal = content::Cp932Refusal(field, edit->text());
        if (!refusal.empty()) failed.push_back(refusal);
    }
    return Msg().ShowValidation(failed);
}

// In list mode none of the branches applies and nothing happens.
void TFormReadingTextSetup::BitBtnExecClick() {
    if (Mode == rtmNew)
        SaveNew();
    else if (Mode == rtmEdit)
        SaveEdit();
    else if (Mode == rtmDelete)
        DeleteText();
}

// Failed validation, a declined question and a database error all return before the list is shown,
// so what was typed stays on the panel for another try.
void TFormReadingTextSetup::SaveNew() {
    if (!ValidateText()) return;
    if (AskToStore(this, "Q011") != mrYes) return;
    try {
        CurrentReadingTextID =
            CDBReadingText(*DataModuleDB).InsertText(TrainingID(), Fields(), body_);
    } catch (...) {
        ShowErrorFor(std::current_exception());
        return;
    }
    Msg().ShowMsg("I011");
    ShowReadingTexts(rtmList);
}

void TFormReadingTextSetup::SaveEdit() {
    // Nothing changed: the stored text stays as it is, its line breaks and time included.
    bool changed = bodyRead_ || CheckUsed->isChecked() == loadedUsed_;
    for (const QLineEdit* e : {EditTitleKana, EditAuthorKana, EditTitle, EditAuthor})
        changed = changed || platform::EditedByUser(e);
    if (!changed) {
        // The unchanged case asks and confirms just like a real update, but skips validation since
        // no field is written from the screen.
        if (AskToStore(this, "Q012") != mrYes) return;
        try {
            CDBReadingText(*DataModuleDB).KeepText(CurrentReadingTextID);
        } catch (...) {
            ShowErrorFor(std::current_exception());
            return;
        }
        Msg().ShowMsg("I011");
        ShowReadingTexts(rtmList);
        return;
    }
    if (!ValidateText()) return;
    if (AskToStore(this, "Q012") != mrYes) return;
    try {
        CDBReadingText(*DataModuleDB).UpdateText(CurrentReadingTextID, Fields(), body_);
    } catch (...) {
        ShowErrorFor(std::current_exception());
        return;
    }
    Msg().ShowMsg("I011");
    ShowReadingTexts(rtmList);
}

void TFormReadingTextSetup::DeleteText() {
    if (!ValidateText()) return;
    if (Msg().ShowMsg("Q013") != mrYes) return;
    try {
        CDBReadingText(*DataModuleDB).DeleteText(CurrentReadingTextID);
    } catch (...) {
        ShowErrorFor(std::current_exception());
        return;
    }
    Msg().ShowMsg("I011");
    ShowReadingTexts(rtmList);
}

// Swaps the selected text with its neighbour, step -1 being up and 1 down.
void TFormReadingTextSetup::MoveSelected(int step) {
    const int row = SelectedRow();
    const int other = row + step;
    // The test of row is needed on its own: with no selection and step 1, row is -1 and other
    // becomes 0, which would pass the two bounds.
    if (row < 0 || other < 0 || other >= static_cast<int>(rows_.size())) return;
    // Copied out because SwapNo ends by refilling rows_, after which no reference into it may be
    // used.
    const CReadingTextRow a = rows_[static_cast<size_t>(row)];
    const CReadingTextRow b = rows_[static_cast<size_t>(other)];
    SwapNo(a.ReadingTextID, a.No, b.ReadingTextID, b.No);
    // The refill dropped the selection. Selecting the new position lets repeated clicks carry the
    // same text further; the count is checked again because the reread list may be shorter, or
    // empty after an error.
    if (other < ListReadingText->topLevelItemCount())
        ListReadingText->setCurrentItem(ListReadingText->topLevelItem(other));
}

// Each id comes with the number it holds now. The list is reread after a failure too, so the
// screen shows the order that is really stored.
void TFormReadingTextSetup::SwapNo(int id1, int no1, int id2, int no2) {
    try {
        CDBReadingText(*DataModuleDB).SwapNo(id1, no1, id2, no2);
    } catch (...) {
        ShowErrorFor(std::current_exception());
    }
    ShowReadingTexts(rtmList);
}

}  // namespace manager
