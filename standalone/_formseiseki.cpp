/*
 * Shows the stored results of one training at a time as a paged table, newest page first, and can
 * delete the results of all trainings. A choice in the pop-up picker sets TrainingID and Page,
 * then ShowSeisekiPage reads the file, drops implausible records and fills the list. It leaves
 * ReadError, Skipped and CutBytes behind, from which the picker's handler makes its message, so
 * that handler must look at them after the page is drawn. Turning a page or deleting goes through
 * the same redraw, but without that message.
 */
#include "standalone/_formseiseki.h"

#include <QDateTime>
#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <algorithm>
#include <vector>

#include "client/components/Labelbutton.h"
#include "client/components/Panel.h"
#include "platform/Fonts.h"
#include "platform/MessageBox.h"
#include "standalone/Dbmain.h"

namespace holm {

namespace {

// Entry i labels picker button i, and the first entry is the training shown when the screen opens.
// The wide space in front only indents the caption on its button; messages trim it off.
const struct {
    uint16_t Tag;
    const char* Caption;
} PickerDefs[14] = {
    {1, "　クリック１２３"},          {2, "　丸を数える"},
    {4, "　計算（暗算三択）"},        {5, "　計算（暗算）"},
    {6, "　１００マス計算"},          {7, "　ねずみはどこ"},
    {8, "　出現場所を覚える"},        {9, "　出現順序を覚える"},
    {10, "　同じ図形はどれ"},         {11, "　次の図形はどれ"},
    {16, "　クリックあいうえお"},     {17, "　文字ならびかえ（初級）"},
    {18, "　文字ならびかえ（上級）"}, {19, "　かなひろい"},
};

// These tables are indexed by the numbers stored in the result records. Reordering one would
// relabel results already on disk, so new texts belong at the end.
const char* const CalcKinds[] = {"足し算（＋）", "引き算（－）",  "掛け算（×）", "割り算（÷）",
                                 "混合（＋－）", "混合（＋－×）", "混合（四則）"};
const char* const MasuKinds[] = {"足し算50マス",   "引き算50マス",   "掛け算50マス",
                                 "三則混合50マス", "足し算100マス",  "引き算100マス",
                                 "掛け算100マス",  "三則混合100マス"};
const char* const NezumiKinds[] = {"①ネズミ", "②ネズミとネコ"};
const char* const ReibunKinds[] = {"例文１", "例文２", "例文３", "例文４", "例文５", "例文６"};
const char* const MojiLevels[] = {"３文字", "４文字", "５文字", "６文字", "７文字"};
const char* const KanaLevels[] = {"あ行", "か行", "さ行", "た行"};

// Takes the table's length from its type, so a longer table needs no change here. On false, out is
// left untouched and the caller makes its own text.
template <size_t N>
bool Pick(const char* const (&texts)[N], int index, QString& out) {
    // A stored index outside the table falls back to its number.
    if (index < 0 || index >= static_cast<int>(N)) return false;
    out = QString::fromUtf8(texts[index]);
    return true;
}

const char* const Headers[TFormSeiseki::ColumnCount] = {"",     "日付", "種別",       "レベル",
                                                        "速度", "点数", "時間（秒）", ""};

// かなひろい keeps its kana row where the others keep their level, and the
// level its play page chose ("時間制限レベル") where the others keep a speed:
// its headers say so, so that the row stands under what the person chose.
QString HeaderText(uint16_t trainingId, int column) {
    if (trainingId == 19 && column == TFormSeiseki::ColLevel) return QStringLiteral("行");
    if (trainingId == 19 && column == TFormSeiseki::ColSpeed) return QStringLiteral("レベル");
    return QString::fromUtf8(Headers[column]);
}

// The two tests overlap: 1 and 16 show only a time, 2, 6 to 9 and 19 only a score, and 4, 5, 10,
// 11, 17 and 18 show both.
bool ShowsScore(uint16_t id) { return id == 2 || (id >= 4 && id <= 11) || (id >= 17 && id <= 19); }
bool ShowsTime(uint16_t id) {
    return id == 1 || id == 4 || id == 5 || id == 10 || id == 11 || (id >= 16 && id <= 18);
}

client::TLabelButton* MakeButton(QWidget* parent, const QString& name, const QString& caption,
                                 int x, int y, int w, int h, uint32_t color, int px) {
    auto* b = new client::TLabelButton(parent, name);
    b->SetCaption(caption);
    b->SetColor(color);
    b->SetFontColor(0xFFFFFF);
    b->setFont(platform::MakeFont(QStringLiteral("ＭＳ Ｐゴシック"), -px));
    b->setGeometry(x, y, w, h);
    return b;
}

}  // namespace

TFormSeiseki::TFormSeiseki(QWidget* owner) : TFormBase(owner) {
    setObjectName(QStringLiteral("FormSeiseki"));
    SetBackground(12288);

    Panel1 = new client::TPanel(this, QStringLiteral("Panel1"));
    Panel1->SetColor(0x000080);
    Panel1->setGeometry(8, 8, 905, 54);
    Label1 = new QLabel(QStringLiteral("トレーニング名選択"), Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(platform::MakeFont(QStringLiteral("ＭＳ Ｐゴシック"), -30));
    Label1->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    Label1->setGeometry(12, 8, 260, 38);
    LabelButtonTrainingName =
        MakeButton(Panel1, QStringLiteral("LabelButtonTrainingName"),
                   QString::fromUtf8(PickerDefs[0].Caption), 279, 4, 620, 46, 16544, 32);
    LabelButtonTrainingName->SetAlignment(client::taLeftJustify);
    connect(LabelButtonTrainingName, &client::TLabelButton::clicked, this,
            [this] { LabelButtonTrainingNameClick(); });

    PanelList = new client::TPanel(this, QStringLiteral("PanelList"));
    PanelList->setGeometry(8, 72, 905, 497);
    ListViewSeiseki = new QTreeWidget(PanelList);
    ListViewSeiseki->setObjectName(QStringLiteral("ListViewSeiseki"));
    ListViewSeiseki->setGeometry(0, 0, 905, 497);
    ListViewSeiseki->setColumnCount(ColumnCount);
    QStringList labels;
    for (const char* h : Headers) labels << QString::fromUtf8(h);
    ListViewSeiseki->setHeaderLabels(labels);
    ListViewSeiseki->setRootIsDecorated(false);
    ListViewSeiseki->setItemsExpandable(false);
    // Paging works out how many rows fit from one common row height, and the scroll bars are
    // switched off below, so a taller row could push others out of reach.
    ListViewSeiseki->setUniformRowHeights(true);
    ListViewSeiseki->setSelectionMode(QAbstractItemView::SingleSelection);
    ListViewSeiseki->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListViewSeiseki->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListViewSeiseki->header()->setSectionsMovable(false);
    ListViewSeiseki->header()->setStretchLastSection(false);
    ListViewSeiseki->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ListViewSeiseki->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ListViewSeiseki->setStyleSheet(
        QStringLiteral("QTreeWidget::item { border-right: 1px solid #c0c0c0; "
                       "border-bottom: 1px solid #c0c0c0; }"));
    // These widths last only until the first page is drawn, which sets the columns again for the
    // training shown.
    const int designWidths[ColumnCount] = {0, 200, 80, 80, 80, 80, 150, 0};
    for (int c = 0; c < ColumnCount; ++c) ListViewSeiseki->setColumnWidth(c, designWidths[c]);
    // Over the empty list when the file cannot be read: no results is not what it holds.
    LabelReadError = new QLabel(PanelList);
    LabelReadError->setObjectName(QStringLiteral("LabelReadError"));
    LabelReadError->setFont(platform::MakeFont(QStringLiteral("ＭＳ Ｐゴシック"), -30));
    LabelReadError->setStyleSheet(QStringLiteral("color: #800000; background: white;"));
    LabelReadError->setAlignment(Qt::AlignCenter);
    LabelReadError->setWordWrap(true);
    LabelReadError->setGeometry(20, 60, 865, 300);
    LabelReadError->hide();

    LabelButtonPagePrev = MakeButton(this, QStringLiteral("LabelButtonPagePrev"),
                                     QStringLiteral("前ページ"), 8, 576, 140, 46, 8421504, 30);
    // The press handler tells the two buttons apart by these tags: 1 goes forward, anything else
    // goes back.
    LabelButtonPagePrev->Tag = 2;
    PanelPageNo = new client::TPanel(this, QStringLiteral("PanelPageNo"));
    PanelPageNo->SetColor(0xFFFFFF);
    PanelPageNo->SetFontColor(0x000000);
    PanelPageNo->setFont(platform::MakeFont(QStringLiteral("ＭＳ Ｐゴシック"), -30));
    PanelPageNo->setGeometry(156, 579, 180, 40);
    LabelButtonPageNext = MakeButton(this, QStringLiteral("LabelButtonPageNext"),
                                     QStringLiteral("次ページ"), 344, 576, 140, 46, 8421504, 30);
    LabelButtonPageNext->Tag = 1;
    for (client::TLabelButton* b : {LabelButtonPagePrev, LabelButtonPageNext})
        b->OnMouseDown = [this](client::TLabelButton* s, Qt::MouseButton button, int x, int y) {
            LabelButtonPageMouseDown(s, button, x, y);
        };

    // Never shown: it only carries the font whose pixel size the list and its header take over
    // when a page is drawn.
    LabelDefSize = new QLabel(this);
    LabelDefSize->setObjectName(QStringLiteral("LabelDefSize"));
    LabelDefSize->setFont(platform::MakeFont(QStringLiteral("ＭＳ Ｐゴシック"), -30));
    LabelDefSize->setGeometry(0, 0, 30, 30);
    LabelDefSize->hide();

    LabelButtonDelete = MakeButton(this, QStringLiteral("LabelButtonDelete"),
                                   QStringLiteral("全消去"), 600, 576, 120, 46, 47974, 30);
    connect(LabelButtonDelete, &client::TLabelButton::clicked, this,
            [this] { LabelButtonDeleteClick(); });
    LabelButtonExit = MakeButton(this, QStringLiteral("LabelButtonExit"), QStringLiteral("戻る"),
                                 752, 576, 160, 46, 47974, 30);
    connect(LabelButtonExit, &client::TLabelButton::clicked, this,
            [this] { LabelButtonExitClick(); });

    // Made last so that it stacks over the list, and made a child of the form because Panel1, 54
    // pixels high, would clip it.
    PanelSelect = new client::TPanel(this, QStringLiteral("PanelSelect"));
    PanelSelect->SetColor(0x808080);
    PanelSelect->SetBevel(client::TPanel::bvRaised, 2);
    PanelSelect->setGeometry(184, 58, 718, 400);
    for (int i = 0; i < 14; ++i) {
        // Fills two columns of seven from top to bottom: i = 9 gives column 1 and row 2, so x = 12
        // + 354 = 366 and y = 10 + 96 = 106.
        const int col = i / 7;
        const int row = i % 7;
        auto* b = MakeButton(
            PanelSelect, QStringLiteral("LabelButtonMenu%1").arg(i + 1, 2, 10, QLatin1Char('0')),
            QString::fromUtf8(PickerDefs[i].Caption), 12 + col * 354, 10 + row * 48, 340, 44, 16544,
            28);
        b->SetAlignment(client::taLeftJustify);
        b->Tag = PickerDefs[i].Tag;
        connect(b, &client::TLabelButton::clicked, this, [this, b] { LabelButtonMenuClick(b); });
        LabelButtonMenu[i] = b;
    }
    LabelButtonSelectClose = MakeButton(PanelSelect, QStringLiteral("LabelButtonSelectClose"),
                                        QStringLiteral("閉じる"), 546, 348, 160, 44, 47974, 30);
    connect(LabelButtonSelectClose, &client::TLabelButton::clicked, this,
            [this] { LabelButtonSelectCloseClick(); });
    PanelSelect->hide();
}

// Goes through the click handler so that caption, TrainingID and Page are set together. Each show
// therefore starts again at the first training, whatever was chosen before.
void TFormSeiseki::FormShow() { LabelButtonMenuClick(LabelButtonMenu[0]); }

// Sets state and colour together, so a button that cannot be used also looks grey.
void TFormSeiseki::SetPageButton(client::TLabelButton* b, bool enabled) {
    b->setEnabled(enabled);
    b->SetColor(enabled ? 47872 : 8421504);
}

// The picker is closed before the page is drawn, because closing puts back the page buttons' saved
// states. In the other order, the states of the previous training would overwrite those just
// worked out for the new one.
void TFormSeiseki::LabelButtonMenuClick(client::TLabelButton* sender) {
    LabelButtonTrainingName->SetCaption(sender->Caption());
    LabelButtonSelectCloseClick();
    TrainingID = static_cast<uint16_t>(sender->Tag);
    Page = 1;
    ShowSeisekiPage();
    // Said once for the training chosen, not at every page.
    if (ReadError != 0 && Store) {
        platform::ShowMessageBox(
            this,
            QStringLiteral("「%1」の成績を読み込めませんでした。\n\n%2")
                .arg(sender->Caption().trimmed(),
                     QString::fromStdString(
                         DescribeFileProblem(Store->User.ResultFilePath(TrainingID), ReadError,
                                             FileUse::Read)
                             .Text())),
            QStringLiteral("エラー"), platform::MsgIcon::Error);
    } else if (Skipped > 0 || CutBytes > 0) {
        // One box for what the file holds beside its runs, each part with its reason.
        const std::string path = Store->User.ResultFilePath(TrainingID);
        // Skipped and CutBytes are set back to 0 at each redraw and only rise when there is a
        // Store, so this branch can use Store without testing it.
        QString text =
            QStringLiteral("「%1」の成績ファイル「%2」は、一部が成績として読めません。")
                .arg(sender->Caption().trimmed(), QString::fromStdString(FullPath(path)));
        QStringList remedies;
        // Appends one finding with its reason at once, but holds its remedy back, so that the
        // remedies stand together at the end of the box.
        auto add = [&](const QString& what, int reason) {
            const FileProblem p = DescribeFileProblem(path, reason, FileUse::Read);
            text +=
                QStringLiteral("\n\n・%1\n　理由：%2").arg(what, QString::fromStdString(p.Reason));
            remedies << QString::fromStdString(p.Remedy);
        };
        if (Skipped > 0)
            add(QStringLiteral("成績として読めない記録が %1 件あります。").arg(Skipped), kNotRuns);
        if (CutBytes > 0)
            add(QStringLiteral("最後の記録は %1 バイトのうち %2 バイトしかありません。")
                    .arg(SeisekiRecord::Size)
                    .arg(CutBytes),
                kLastRecordCut);
        // A single remedy follows its label on the same line; two are set below it as a list.
        text +=
            QStringLiteral(
                "\n\nそれ以外の成績はすべて表示しています。ファイルは書き換えていません。"
                "\n\n対処：") +
            (remedies.size() == 1 ? remedies.first()
                                  : QStringLiteral("\n・") + remedies.join(QStringLiteral("\n・")));
        // A warning, not a question: under the program's own caption.
        platform::ShowMessageBox(this, text, QStringLiteral("ソルネ"), platform::MsgIcon::Warning);
    }
}

// Works as a toggle: a second click on the training name closes the picker without choosing
// anything.
void TFormSeiseki::LabelButtonTrainingNameClick() {
    if (PanelSelect->isVisible()) {
        LabelButtonSelectCloseClick();
        return;
    }
    LabelButtonExit->setEnabled(false);
    // The states must be saved before the buttons are disabled. Saved afterwards, both would be
    // false, and closing the picker without a choice would leave paging dead.
    SavedPrevEnabled = LabelButtonPagePrev->isEnabled();
    SavedNextEnabled = LabelButtonPageNext->isEnabled();
    LabelButtonPagePrev->setEnabled(false);
    LabelButtonPageNext->setEnabled(false);
    PanelSelect->raise();
    PanelSelect->show();
}

void TFormSeiseki::LabelButtonSelectCloseClick() {
    // The saved states mean something only while the picker is open. The menu handler also calls
    // this at the first show, when nothing has been saved yet, and restoring then would set the
    // buttons from values with no meaning.
    if (!PanelSelect->isVisible()) return;
    PanelSelect->hide();
    LabelButtonExit->setEnabled(true);
    LabelButtonPagePrev->setEnabled(SavedPrevEnabled);
    LabelButtonPageNext->setEnabled(SavedNextEnabled);
}

// Turns the page on the press itself. Page 1 holds the last records of the file, so going forward
// leads to earlier ones. At either end it returns without a redraw, which saves reading the file
// again.
void TFormSeiseki::LabelButtonPageMouseDown(client::TLabelButton* sender, Qt::MouseButton button,
                                            int x, int y) {
    sender->FMouseDown(sender, button, x, y);
    if (button != Qt::LeftButton) return;
    // Guards the range also when called while a button is disabled.
    if (sender->Tag == 1 && Page < PageCount)
        ++Page;
    else if (sender->Tag != 1 && Page > 1)
        --Page;
    else
        return;
    ShowSeisekiPage();
}

// Looks for a named text first, then for a plain number counted from 1, and gives nothing when the
// training has only one kind. Training 7 has two names, so index 1 gives ②ネズミとネコ, while index 2
// would give 3 if the template has several kinds.
QString TFormSeiseki::KindText(const TrainingBlockTemplate& t, int index) {
    QString s;
    switch (t.TrainingID) {
        case 4:
        case 5:
            if (Pick(CalcKinds, index, s)) return s;
            break;
        case 6:
            if (Pick(MasuKinds, index, s)) return s;
            break;
        case 7:
            if (Pick(NezumiKinds, index, s)) return s;
            break;
        case 19:
            if (Pick(ReibunKinds, index, s)) return s;
            break;
        default:
            break;
    }
    return t.Kinds > 1 ? QString::number(index + 1) : QString();
}

// Follows the same steps as KindText. For 17 and 18 the stored level counts from 0 but the names
// begin at three letters, so level 2 reads ５文字; for 19 the value is the kana row.
QString TFormSeiseki::LevelText(const TrainingBlockTemplate& t, int index) {
    QString s;
    switch (t.TrainingID) {
        case 17:
        case 18:
            if (Pick(MojiLevels, index, s)) return s;
            break;
        case 19:
            if (Pick(KanaLevels, index, s)) return s;
            break;
        default:
            break;
    }
    return t.Levels > 1 ? QString::number(index + 1) : QString();
}

// Measures the heading as it stands in the list now, plus two average characters and 8 pixels of
// margin. The header's font and texts must therefore be set first, as ShowSeisekiPage does.
int TFormSeiseki::HeaderWidth(int column) const {
    const QFontMetrics fm(ListViewSeiseki->header()->font());
    return fm.horizontalAdvance(ListViewSeiseki->headerItem()->text(column)) +
           2 * fm.averageCharWidth() + 8;
}

// A width of 0 hides the column. Its cells are filled all the same, so only the width decides
// whether a score or a time is seen.
int TFormSeiseki::ScoreColumnWidth(uint16_t trainingId) const {
    return ShowsScore(trainingId) ? HeaderWidth(ColScore) : 0;
}

int TFormSeiseki::TimeColumnWidth(uint16_t trainingId) const {
    return ShowsTime(trainingId) ? HeaderWidth(ColTime) : 0;
}

// Collapses the columns first and widens only those the training uses after the rows are in, so no
// column of the previous training stays visible. An unknown training leaves them collapsed and the
// list empty.
void TFormSeiseki::ShowSeisekiPage() {
    for (int c = 0; c < ColNone7; ++c) ListViewSeiseki->setColumnWidth(c, 0);
    ListViewSeiseki->clear();
    for (int c = 0; c < ColumnCount; ++c)
        ListViewSeiseki->headerItem()->setText(c, HeaderText(TrainingID, c));
    QFont f = ListViewSeiseki->font();
    // Qt reports a pixel size of -1 for a font set in points, and setPixelSize needs a value above
    // 0.
    f.setPixelSize(std::max(1, LabelDefSize->font().pixelSize()));
    ListViewSeiseki->setFont(f);
    ListViewSeiseki->header()->setFont(f);

    // Whole rows that fit below the header.
    const int rowHeight = QFontMetrics(f).height() + 6;
    const int headerHeight = ListViewSeiseki->header()->sizeHint().height();
    const int room = ListViewSeiseki->height() - headerHeight - 2 * ListViewSeiseki->frameWidth();
    // The division drops a part row: 440 pixels of room and rows of 36 give 12, if the upper limit
    // allows it. The lower limit of 1 also keeps the page count below from dividing by zero.
    RowsPerPage = std::clamp(room / std::max(1, rowHeight), 1, MaxRowsPerPage);

    // The whole file is read anew at every page, so the list shows what is
    // on disk; records that cannot be runs are left out of the pages.
    std::vector<SeisekiRecord> runs;
    // Cleared on each redraw, since LabelButtonMenuClick reads them afterwards and must not report
    // the previous training's file.
    Skipped = 0;
    ReadError = 0;
    CutBytes = 0;
    if (Store) {
        int inFile = 0;
        // The first call passes no buffer and only fetches the number of records, so that the
        // vector can be sized before the second call fills it.
        Store->User.ReadResults(TrainingID, 0, 0, nullptr, &inFile);
        ReadError = Store->User.ReadError;
        // A negative count would turn into a huge size in the cast, so it is raised to 0.
        std::vector<SeisekiRecord> all(static_cast<size_t>(std::max(0, inFile)));
        const int got = inFile > 0 && ReadError == 0
                            ? Store->User.ReadResults(TrainingID, 0, inFile, all.data(), &inFile)
                            : 0;
        // An error from the first call is kept; the second call's is taken only when there was
        // none. The cut-off bytes count only after a read without error.
        if (ReadError == 0) ReadError = Store->User.ReadError;
        if (ReadError == 0) CutBytes = Store->User.CutBytes;
        for (int i = 0; i < got; ++i) {
            if (IsPlausibleRun(all[i], TrainingID))
                runs.push_back(all[i]);
            else
                ++Skipped;
        }
    }
    Total = static_cast<int32_t>(runs.size());
    // Rounds up: 25 runs at 12 a page make 3 pages, and no runs make 0.
    PageCount = (Total + RowsPerPage - 1) / RowsPerPage;

    const TrainingBlockTemplate* t = CDBUser::FindTemplate(TrainingID);
    if (t) {
        // Pages are counted from the end of the file. With 25 runs and 12 rows, page 1 starts at
        // index 13 and page 2 at index 1; page 3 would start at -11, so it shows 12 - 11 = 1 run
        // from index 0.
        int first = Total - Page * RowsPerPage;
        int n = RowsPerPage;
        if (first < 0) {
            n = RowsPerPage + first;
            first = 0;
        }
        const SeisekiRecord* records = runs.data() + first;
        // The count goes below zero when Page lies past the last page, as when the file has shrunk
        // since the last draw: 5 runs on page 2 give 12 - 19 = -7, and no rows are drawn.
        const int read = std::max(0, n);
        for (int i = 0; i < read; ++i) {
            const SeisekiRecord& r = records[i];
            auto* item = new QTreeWidgetItem;
            // The time too: two runs of one day are told apart.
            const QDateTime at = QDateTime::fromSecsSinceEpoch(r.Time).toLocalTime();
            const QDate d = at.date();
            const QTime tm = at.time();
            item->setText(ColDate, QString::asprintf("%04d/%02d/%02d %02d:%02d", d.year(),
                                                     d.month(), d.day(), tm.hour(), tm.minute()));
            item->setText(ColKind, KindText(*t, r.Kind));
            item->setText(ColLevel, LevelText(*t, r.Level));
            // The speed is stored from 0 and shown from 1. For training 19 this same cell stands
            // under the heading レベル.
            item->setText(ColSpeed, QString::number(r.Speed + 1));
            item->setText(ColScore, QString::number(r.Score));
            item->setText(ColTime, QString::asprintf("%.1f", r.ElapsedMs / 1000.0));
            // Inserting each run at the top reverses the file order, so the last record of the
            // slice comes first. The tree owns the item from here, and clear() deletes it at the
            // next redraw.
            ListViewSeiseki->insertTopLevelItem(0, item);
        }
        // These columns are fitted to their cells, so this has to follow the inserts. Speed, score
        // and time hold short numbers and take the width of their heading instead.
        ListViewSeiseki->resizeColumnToContents(ColDate);
        ListViewSeiseki->resizeColumnToContents(ColLevel);
        if (t->Kinds > 1) ListViewSeiseki->resizeColumnToContents(ColKind);
        if (t->Speeds > 1) ListViewSeiseki->setColumnWidth(ColSpeed, HeaderWidth(ColSpeed));
        ListViewSeiseki->setColumnWidth(ColScore, ScoreColumnWidth(TrainingID));
        ListViewSeiseki->setColumnWidth(ColTime, TimeColumnWidth(TrainingID));
    }
    // Set before the error branch returns, so the buttons are brought up to date on that path too.
    SetPageButton(LabelButtonPageNext, Page < PageCount);
    SetPageButton(LabelButtonPagePrev, Page > 1);
    if (ReadError != 0) {
        // Not "0 / 0": the results are there, only not readable.
        LabelReadError->setText(QStringLiteral("この成績のファイルを読み込めませんでした。\n"
                                               "成績が消えたのではありません。\n\n%1")
                                    .arg(QString::fromStdString(
                                        DescribeFileProblem(Store->User.ResultFilePath(TrainingID),
                                                            ReadError, FileUse::Read)
                                            .Reason)));
        LabelReadError->show();
        LabelReadError->raise();
        PanelPageNo->SetCaption(QStringLiteral("読めません"));
        return;
    }
    // The label may still be up from a training whose file could not be read.
    LabelReadError->hide();
    // Nothing to show is no page at all, not page 1 of none.
    PanelPageNo->SetCaption(QString::asprintf("%d ／ %d", PageCount > 0 ? Page : 0, PageCount));
}

// Serves the list of files that could not be deleted. An id without a picker entry is given as its
// number, so its line still names something.
QString TFormSeiseki::TrainingCaption(uint16_t trainingId) const {
    for (const auto& d : PickerDefs)
        if (d.Tag == trainingId) return QString::fromUtf8(d.Caption).trimmed();
    return QString::number(trainingId);
}

// The second button, No, is the default, and any answer but Yes leaves the files alone. Deletion
// covers all trainings, whichever one is on screen.
void TFormSeiseki::LabelButtonDeleteClick() {
    if (platform::ShowMessageBox(
            this, QStringLiteral("全成績データを削除します。\n本当によろしいですか？"),
            QStringLiteral("確認"), platform::MsgIcon::Warning, platform::MsgButtons::YesNo,
            platform::MsgDefault::Second) != platform::MsgResult::Yes)
        return;
    std::vector<CDBUser::DeleteFailure> left;
    if (Store) Store->User.DeleteAllResults(&left);
    // The page shown before may no longer exist after the deletion, so the list starts again at
    // the first.
    Page = 1;
    // The list shows what remains.
    ShowSeisekiPage();
    // Without failures no message follows; the redrawn list is the answer.
    if (left.empty()) return;
    // Every training's file that stayed, not only the one on screen: whoever
    // deleted the history for privacy must not believe it gone.
    QString text = QStringLiteral("次の成績は削除できませんでした（%1 件のファイル）。\n")
                       .arg(static_cast<int>(left.size()));
    QStringList remedies;
    for (const CDBUser::DeleteFailure& f : left) {
        const FileProblem p = DescribeFileProblem(f.Path, f.Error, FileUse::Delete);
        text += QStringLiteral("\n・%1：「%2」\n　理由：%3")
                    .arg(TrainingCaption(f.TrainingID), QString::fromStdString(p.Path),
                         QString::fromStdString(p.Reason));
        const QString remedy = QString::fromStdString(p.Remedy);
        // Several files often fail for the same cause, so a remedy already listed is not repeated,
        // while each file keeps its own reason.
        if (!remedies.contains(remedy)) remedies << remedy;
    }
    text += QStringLiteral("\n\n対処：") + remedies.join(QStringLiteral("\n　　　"));
    platform::ShowMessageBox(this, text, QStringLiteral("エラー"), platform::MsgIcon::Error);
}

// Only posts the command; the screen neither hides nor deletes itself here.
void TFormSeiseki::LabelButtonExitClick() { PostCommand(HC_BACK); }

}  // namespace holm
