/*
 * Shows the backup history as a table, with the reason for the chosen line's failure below it. The
 * constructor builds the controls and then turns each non-empty log line into one row and one
 * entry of reasons_, so a row number also indexes its reason. Choosing another cell brings up that
 * reason, and choosing the last row at the end of the constructor fills the box for the first
 * time.
 */
#include "backup/_dlgdumplog.h"

#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <algorithm>

#include "backup/_formmain.h"
#include "platform/Colors.h"
#include "platform/CommaText.h"
#include "platform/Fonts.h"

namespace backup {

// The log is read only during construction, so lines added later do not appear in an open dialog.
// The controls are children of the dialog and are deleted with it.
TDlgDumpLog::TDlgDumpLog(QWidget* owner, const std::vector<std::string>& log)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint) {
    setObjectName("DlgDumpLog");
    setWindowTitle(QStringLiteral("ソルヴァーネ"));
    setModal(true);
    setFixedSize(419, 317);
    setFont(platform::MakeFont(QStringLiteral("ＭＳ Ｐゴシック"), -12));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, platform::FromTColor(platform::clBtnFace));
    setPalette(pal);

    Label1 = new QLabel(QStringLiteral("バックアップ履歴"), this);
    Label1->setObjectName("Label1");
    Label1->setGeometry(8, 8, 200, 16);

    ListDumpLog = new QTableWidget(0, 3, this);
    ListDumpLog->setObjectName("ListDumpLog");
    ListDumpLog->setGeometry(8, 28, 403, 175);
    ListDumpLog->setHorizontalHeaderLabels(
        {QStringLiteral("日付"), QStringLiteral("処理時間"), QStringLiteral("結果")});
    // 130 pixels, or wider where the installed font needs it for a whole date.
    const int dateWidth =
        ListDumpLog->fontMetrics().horizontalAdvance(QStringLiteral("0000/00/00 00:00:00")) + 10;
    // A measured date of 140 pixels gives 140 + 10 = 150 and a wider column; one of 110 gives 120,
    // and 130 stays.
    ListDumpLog->setColumnWidth(0, std::max(130, dateWidth));
    ListDumpLog->setColumnWidth(1, 80);
    ListDumpLog->setColumnWidth(2, 150);
    ListDumpLog->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    ListDumpLog->horizontalHeader()->setHighlightSections(false);
    ListDumpLog->verticalHeader()->setVisible(false);
    ListDumpLog->verticalHeader()->setDefaultSectionSize(18);
    ListDumpLog->setShowGrid(true);
    ListDumpLog->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListDumpLog->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListDumpLog->setSelectionMode(QAbstractItemView::SingleSelection);
    ListDumpLog->setWordWrap(false);
    ListDumpLog->setTextElideMode(Qt::ElideNone);

    // Why the chosen line failed, in the window itself: a tooltip is found by
    // nobody on a touch screen.
    LabelReason = new QLabel(QStringLiteral("失敗の理由（選んだ行）"), this);
    LabelReason->setObjectName("LabelReason");
    LabelReason->setGeometry(8, 208, 300, 16);
    MemoReason = new QPlainTextEdit(this);
    MemoReason->setObjectName("MemoReason");
    MemoReason->setGeometry(8, 226, 403, 48);
    MemoReason->setReadOnly(true);
    // Long reasons wrap to the width of the box, which is why it can do without a horizontal
    // scroll bar.
    MemoReason->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    MemoReason->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Connected before the rows are filled, so that the selection made at the end of the
    // constructor already reaches ShowReason.
    connect(ListDumpLog, &QTableWidget::currentCellChanged, this,
            [this](int row) { ShowReason(row); });

    BitBtnClose = new QPushButton(QStringLiteral("閉じる"), this);
    BitBtnClose->setObjectName("BitBtnClose");
    BitBtnClose->setGeometry(330, 282, 81, 25);
    connect(BitBtnClose, &QPushButton::clicked, this, &TDlgDumpLog::BitBtnCloseClick);

    for (const std::string& line : log) {
        // A skipped line adds neither a row nor a reason, which keeps the two in step.
        if (line.empty()) continue;
        const std::vector<std::string> f = platform::FromCommaText(line);
        // A damaged line still shows what it holds instead of hiding the
        // whole history.
        auto field = [&](size_t i) {
            // Fields are, in order, the date, the seconds taken, the result, the kind and the
            // reason. One that the line lacks reads as empty, so a short line gives blank cells.
            return i < f.size() ? QString::fromStdString(f[i]) : QString();
        };
        // The row count before insertion is the index of the new last row, so the table keeps the
        // order of the log.
        const int row = ListDumpLog->rowCount();
        ListDumpLog->insertRow(row);
        ListDumpLog->setItem(row, 0, new QTableWidgetItem(field(0)));
        ListDumpLog->setItem(
            row, 1,
            new QTableWidgetItem(f.size() > 1 ? field(1) + QStringLiteral(" 秒") : QString()));
        // Restores are told apart from backups; why one failed is at hand.
        const bool restore = field(3) == QString::fromUtf8(kLogKindRestore);
        // A restore has its kind put before the result, while a backup shows the result alone. The
        // table takes ownership of the item.
        auto* result = new QTableWidgetItem(restore ? QString::fromUtf8(kLogKindRestore) +
                                                          QStringLiteral(" ") + field(2)
                                                    : field(2));
        result->setToolTip(field(4));
        ListDumpLog->setItem(row, 2, result);
        // Exactly one entry is added per row, an empty one where the result is not a failure. The
        // test uses the bare third field, not the cell's text, so failed restores match too.
        reasons_ << (field(2) == QStringLiteral("失敗")
                         ? (field(4).isEmpty() ? QStringLiteral("（理由は記録されていません）")
                                               : field(4))
                         : QString());
    }
    // The newest line is chosen: the last outcome is what one looks for.
    if (ListDumpLog->rowCount() > 0) {
        // Must come after the loop: the change of cell calls ShowReason, which needs reasons_
        // filled. An empty history selects nothing and leaves the box blank.
        ListDumpLog->setCurrentCell(ListDumpLog->rowCount() - 1, 0);
        ListDumpLog->scrollToBottom();
    }
}

// Qt passes row -1 when no cell is current; that, like a row without an entry, clears the box.
void TDlgDumpLog::ShowReason(int row) {
    MemoReason->setPlainText(row >= 0 && row < reasons_.size() ? reasons_[row] : QString());
}

void TDlgDumpLog::BitBtnCloseClick() { accept(); }

}  // namespace backup
