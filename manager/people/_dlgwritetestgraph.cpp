/*
 * Shows one user's results of one written test as a bar or line chart, ten results to a page, and
 * holds the export and print routines that work on whatever chart view they are given.
 * SetupWriteTestGraph fills the test list and resets the options, and the first show loads the
 * first test. Choosing a test counts its rows, restarts the pager and loads page 1; the pager
 * calls the same loader for the other pages. Counting and loading share one query object, closed
 * before each new statement. Printing runs from the preview through PrintFromPreview to
 * PrintChartTo, which PDF export calls directly.
 */
#include "manager/people/_dlgwritetestgraph.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QScreen>
#include <QToolBar>
#include <algorithm>
#include <cerrno>

#include "manager/people/Historytext.h"
#include "manager/people/Peopleui.h"
#include "manager/people/chart/Chartpainter.h"
#include "manager/shell/_datamoduledb.h"
#include "manager/shell/_datamodulemsg.h"
#include "platform/FileLayer.h"
#include "platform/JapaneseExtras.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "platform/PrintJob.h"
#include "platform/PrintedFile.h"
#include "platform/Printout.h"

namespace manager {

using namespace ui;

// The extension of the chosen name decides the format, so a .jpg typed under the PNG filter is
// saved as JPEG. PDF goes the way of a print; the image formats are rendered at the view's size on
// the screen.
void ExportChart(QWidget* owner, chart::TChartView* view) {
    // The working directory is put back whatever the file dialog did to it, also after a cancel,
    // so relative paths elsewhere in the process keep their meaning.
    const QString cwd = QDir::currentPath();
    const QString path = platform::GetSaveFileName(
        owner, QStringLiteral("保存"), QString(),
        QStringLiteral("PNG (*.png);;ビットマップ (*.bmp)"), QStringLiteral("png"));
    QDir::setCurrent(cwd);
    if (path.isEmpty()) return;
    const platform::ScopedMessageBoxOwner boxOwner(owner);
    // A patient's scores: written like every file of personal data, private and under its
    // name only when whole, in the format its name says.
    platform::WrittenFormat format{};
    // These are the bytes the file system expects, while the messages below take the UTF-8 text of
    // path. The two can differ, so one must not replace the other.
    const std::string name = QFile::encodeName(path).toStdString();
    if (!platform::FormatOfName(name, format)) {
        Msg().ShowMsg(
            "グラフは PNG（.png）、ビットマップ（.bmp）、JPEG（.jpg）か PDF（.pdf）の"
            "名前で保存してください。\nファイル: " +
            path.toStdString());
        return;
    }
    // The result of PrintChartTo is not needed here, because it has already told the user of a
    // failure.
    if (format == platform::WrittenFormat::Pdf) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setPageOrientation(QPageLayout::Landscape);
        platform::SetPrinterFileName(printer, path);
        PrintChartTo(owner, printer, view);
        view->update();
        return;
    }
    // Whatever is neither BMP nor JPEG is encoded as PNG.
    const char* kind = format == platform::WrittenFormat::Bmp    ? "bmp"
                       : format == platform::WrittenFormat::Jpeg ? "jpg"
                                                                 : "png";
    // The image is encoded in memory first, so an encoder that fails is noticed before the target
    // file is touched.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!view->GetChart().Render(view->size()).save(&buffer, kind)) {
        Msg().ShowMsg("グラフの画像を作れませんでした。\nファイル: " + path.toStdString());
        return;
    }
    int error = 0;
    if (!platform::WriteFileAtomic(name, std::string_view(bytes.constData(), bytes.size()),
                                   platform::FileMode::Private, &error))
        Msg().ShowFileNotWritten(path.toStdString(), error);
    view->update();
}

namespace {

// The chart of the screen, laid out at its size there and fitted whole to the page: its texts
// keep their proportions, whatever the printer's resolution.
void PaintChartOn(QPainter& painter, const QPrinter& printer, chart::TChartView* view) {
    // A painter on a printer starts with a font of its own. The view's font is set so that the
    // texts are laid out as they are on the screen.
    painter.setFont(view->font());
    // Only the size of the page rectangle is passed on: the painter's origin already lies at the
    // corner of the printable area, so using the rectangle's own offset would count the margins
    // twice.
    const QRectF page = printer.pageRect(QPrinter::DevicePixel);
    view->GetChart().PaintFitted(painter, QRectF(QPointF(0, 0), page.size()), QSizeF(view->size()));
}

}  // namespace

// It draws with the same PaintChartOn as the real print, so a change to the layout reaches the
// preview and the paper together.
bool PaintChartPage(QPrinter* printer, chart::TChartView* view) {
    return platform::PaintPreview(
        *printer, [&](QPainter& painter) { PaintChartOn(painter, *printer, view); });
}

bool PrintChartTo(QWidget* owner, QPrinter& printer, chart::TChartView* view) {
    const platform::ScopedMessageBoxOwner boxOwner(owner);
    // Both are read before the print starts, so that the failure branch speaks of the target the
    // job was started with.
    const QString target = printer.outputFileName();
    const bool toFile = platform::PrintsToFile(printer);
    // The PDF holds a patient's scores: private, and under its name only once it is whole. A
    // job sent to a printer is followed: one that does not print is told over the window that
    // printed it, or the one behind it.
    const platform::PrintOutcome out = platform::PrintOut(
        printer,
        [&](QPainter& painter, QString&) {
            PaintChartOn(painter, printer, view);
            return true;
        },
        // The preview that printed is closed by then: the window behind it asked.
        [asking = QPointer<QWidget>(owner),
         behind =
             QPointer<QWidget>(owner ? owner->parentWidget() : nullptr)](const QString& trouble) {
            // Both windows are held as QPointers because this can run after they are gone; a
            // destroyed one reads as null here instead of dangling.
            const platform::ScopedMessageBoxOwner over(asking ? asking.data() : behind.data());
            Msg().ShowMsg(platform::PrintTroubleMessage(trouble).toStdString());
        });
    if (out.Out) return true;
    // A file failure that carries no error number is reported as EIO, while a given number is
    // passed on as it is. A printer failure brings its own text.
    if (toFile)
        Msg().ShowFileNotWritten(target.toStdString(), out.FileError ? out.FileError : EIO);
    else
        Msg().ShowMsg(out.Failure.toStdString());
    return false;
}

namespace {

// The preview's print: the printer dialog, or without a printer system the PDF file's name,
// then the print through PrintChartTo; the preview closes once the page is out.
void PrintFromPreview(QPrintPreviewDialog& preview, QPrinter& printer, chart::TChartView* view) {
    // QPrinter falls back to PDF output when the system has no printer, and that is how the other
    // branch is reached.
    if (printer.outputFormat() == QPrinter::NativeFormat) {
        QPrintDialog dialog(&printer, &preview);
        platform::UseJapaneseDuplexWords(&dialog);
        if (dialog.exec() != QDialog::Accepted) return;
    } else {
        const QString cwd = QDir::currentPath();
        const QString path = platform::GetSaveFileName(
            &preview, QStringLiteral("PDF ファイルに出力"), printer.outputFileName(),
            QStringLiteral("PDF (*.pdf)"), QStringLiteral("pdf"));
        QDir::setCurrent(cwd);
        if (path.isEmpty()) return;
        platform::SetPrinterFileName(printer, path);
    }
    // Accepting ends the exec() in PrintChart. After a failure or a cancel the preview stays open,
    // so the user can try again with another printer or name.
    if (PrintChartTo(&preview, printer, view)) preview.accept();
}

}  // namespace

// Blocks until the preview is closed. The printer is declared before the preview and so outlives
// it, which lets the print handler below hold both by reference.
void PrintChart(QWidget* owner, chart::TChartView* view) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    QPrintPreviewDialog preview(&printer, owner);
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, owner,
                     [view](QPrinter* p) { PaintChartPage(p, view); });
    // Printing first on the tool bar, and the window as large as the screen: on a narrow
    // screen the bar's overflow hides its last buttons.
    if (auto* bar = preview.findChild<QToolBar*>()) {
        // This list is a copy, so moving actions on the bar does not disturb the loops over it,
        // and actions.front() still names the action that came first originally.
        const QList<QAction*> actions = bar->actions();
        QAction* first = actions.isEmpty() ? nullptr : actions.front();
        // Each match is put in front of the one before it, so the wanted order is listed
        // backwards: "Page setup" goes first, then "Print" ahead of it, giving Print, Page setup,
        // separator, the rest. The texts are compared in translation because Qt has already
        // translated the bar.
        for (const char* text : {"Page setup", "Print"})
            for (QAction* a : actions)
                if (a != first &&
                    a->text() == QCoreApplication::translate("QPrintPreviewDialog", text)) {
                    bar->removeAction(a);
                    bar->insertAction(first, a);
                    first = a;
                }
        if (!actions.isEmpty() && first != actions.front()) bar->insertSeparator(actions.front());
        // The print goes through our writer, never straight to a file named by the printer.
        for (QAction* a : actions)
            if (a->text() == QCoreApplication::translate("QPrintPreviewDialog", "Print")) {
                // This removes the dialog's own print handler, which would otherwise run besides
                // ours. It has to come before the connect: the new connection also has the preview
                // as its receiver and would be cut with the rest.
                QObject::disconnect(a, nullptr, &preview, nullptr);
                QObject::connect(a, &QAction::triggered, &preview, [&preview, &printer, view] {
                    PrintFromPreview(preview, printer, view);
                });
            }
    }
    // As large as the screen from the start, the page whole in it: the dialog's own first size
    // is a strip, and a window manager may show a dialog before it takes the maximised state.
    if (QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen())
        preview.setGeometry(screen->availableGeometry());
    if (auto* pages = preview.findChild<QPrintPreviewWidget*>()) pages->fitInView();
    preview.setWindowState(preview.windowState() | Qt::WindowMaximized);
    preview.exec();
    // The preview painted the same chart object that the screen shows, so the view is asked to
    // draw it again at its own size.
    view->update();
}

TDlgWriteTestGraph::TDlgWriteTestGraph(QWidget* owner) : QDialog(owner) {
    setObjectName("DlgWriteTestGraph");
    setWindowTitle(QStringLiteral("筆記試験履歴"));
    setFixedSize(762, 516);
    Label(this, QStringLiteral("筆記試験名選択"), 10, 12);
    ComboWriteTest = Make<QComboBox>(this, "ComboWriteTest", 110, 8, 200, 24);
    ComboGraphType = Make<QComboBox>(this, "ComboGraphType", 330, 8, 130, 24);
    ComboGraphType->addItem(QStringLiteral("棒グラフ"));
    ComboGraphType->addItem(QStringLiteral("折れ線グラフ"));
    // Each box as wide as its text needs, the second right after the first: fixed widths cut
    // "マーカ表示" in the desktop's font.
    CheckBoxMarker = Make<QCheckBox>(this, "CheckBoxMarker", 480, 10, 90, 20);
    CheckBoxMarker->setText(QStringLiteral("マーカ表示"));
    CheckBoxMarker->resize(std::max(90, CheckBoxMarker->sizeHint().width()), 20);
    // QRect::right() is the last pixel inside the box, so adding 9 leaves a gap of 8. A marker box
    // of width 90 at 480 ends at 569, and this one starts at 578.
    CheckBox3D =
        Make<QCheckBox>(this, "CheckBox3D", CheckBoxMarker->geometry().right() + 9, 10, 90, 20);
    CheckBox3D->setText(QStringLiteral("3D表示"));
    CheckBox3D->resize(std::max(90, CheckBox3D->sizeHint().width()), 20);
    DBChartWriteTestHist = Make<chart::TChartView>(this, "DBChartWriteTestHist", 8, 40, 746, 424);
    chart::Chart& c = DBChartWriteTestHist->GetChart();
    c.Title = QStringLiteral("筆記試験履歴");
    c.Bottom.Title = QStringLiteral("日付");
    // The axis has ten fixed places, one for each result of a page, so a short last page is drawn
    // to the same scale as a full one.
    c.Bottom.Automatic = false;
    c.Bottom.Maximum = 10;
    c.Left.Title = QStringLiteral("結果点数");
    c.Left.Automatic = false;
    c.Left.Minimum = 0;
    c.Right.Visible = false;
    // The order matters: ComboGraphTypeChange addresses the bars as index 0 and the line as index
    // 1, the same order as the entries of ComboGraphType.
    chart::Series s1;
    s1.Kind = chart::SeriesKind::Bar;
    s1.Color = Qt::red;
    s1.BarWidthPercent = 15;
    chart::Series s2;
    s2.Kind = chart::SeriesKind::FastLine;
    s2.Color = Qt::green;
    s2.Active = false;
    c.SeriesList = {s1, s2};
    Pager = new ui::CPager(this, "BitBtnPrev", "PanelPage", "BitBtnNext", 8, 476,
                           [this](int page) { ShowWriteTestPage(page); });
    // These members are only other names for the pager's own widgets; their clicks come back
    // through the callback given above.
    BitBtnPrev = Pager->Prev;
    PanelPage = Pager->Label;
    BitBtnNext = Pager->Next;
    BitBtnExport = Button(this, "BitBtnExport", QStringLiteral("保存"), 470, 476);
    BitBtnGraphPrint = Button(this, "BitBtnGraphPrint", QStringLiteral("印刷"), 566, 476);
    BitBtnClose = Button(this, "BitBtnClose", QStringLiteral("閉じる"), 662, 476);

    // activated is emitted only when a person chooses an entry, not by setCurrentIndex, so code
    // that sets an index has to call the handler itself.
    connect(ComboWriteTest, &QComboBox::activated, this, [this] { ComboWriteTestChange(); });
    connect(ComboGraphType, &QComboBox::activated, this, [this] { ComboGraphTypeChange(); });
    connect(CheckBoxMarker, &QCheckBox::toggled, this, [this](bool on) {
        for (auto& s : DBChartWriteTestHist->GetChart().SeriesList) s.Marks = on;
        DBChartWriteTestHist->update();
    });
    connect(CheckBox3D, &QCheckBox::toggled, this, [this](bool on) {
        DBChartWriteTestHist->GetChart().View3D = on;
        DBChartWriteTestHist->update();
    });
    connect(BitBtnExport, &QPushButton::clicked, this,
            [this] { ExportChart(this, DBChartWriteTestHist); });
    connect(BitBtnGraphPrint, &QPushButton::clicked, this,
            [this] { PrintChart(this, DBChartWriteTestHist); });
    connect(BitBtnClose, &QPushButton::clicked, this, &QDialog::accept);
}

// To be called before the dialog is shown, since showEvent loads the first test from the list
// filled here and the queries use UserID.
void TDlgWriteTestGraph::SetupWriteTestGraph(const std::string& userId,
                                             const std::string& userName) {
    UserID = userId;
    UserName = userName;
    ComboWriteTest->clear();
    try {
        DataModuleDB->OpenWriteTests();
        // Each entry carries its WriteTestID as item data. The queries take the ID from there, so
        // the order of the list is free to change.
        for (CQuery& q = DataModuleDB->QueryWriteTest; !q.Eof(); q.Next())
            ComboWriteTest->addItem(Q(q.FieldByName("WriteTestName").AsString()),
                                    q.FieldByName("WriteTestID").AsInteger());
        // The query is shared through the data module, so its cursor is put back from the end to
        // the first row.
        DataModuleDB->QueryWriteTest.First();
    } catch (...) {
        ShowErrorFor(std::current_exception());
    }
    ComboGraphType->setCurrentIndex(0);
    ComboGraphTypeChange();
    CheckBoxMarker->setChecked(true);
    CheckBox3D->setChecked(true);
    // toggled is emitted only when a box really changes. On a second setup with both boxes already
    // ticked nothing would fire, so the chart's settings are also written directly.
    for (auto& s : DBChartWriteTestHist->GetChart().SeriesList) s.Marks = true;
    DBChartWriteTestHist->GetChart().View3D = true;
}

void TDlgWriteTestGraph::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    QueryWriteTestHist.Database = DataModuleDB ? &DataModuleDB->Database : nullptr;
    // Only a pager without pages triggers the first load; a dialog shown again with pages keeps
    // the chosen test and page.
    if (ComboWriteTest->count() > 0 && Pager->PageCount() == 0) {
        ComboWriteTest->setCurrentIndex(0);
        ComboWriteTestChange();
    }
}

// Both series hold the same points, so changing the type only switches which one is drawn and
// needs no query.
void TDlgWriteTestGraph::ComboGraphTypeChange() {
    auto& s = DBChartWriteTestHist->GetChart().SeriesList;
    s[0].Active = ComboGraphType->currentIndex() == 0;
    s[1].Active = ComboGraphType->currentIndex() == 1;
    DBChartWriteTestHist->update();
}

void TDlgWriteTestGraph::ComboWriteTestChange() {
    try {
        // With no tests or none selected, the chart and the pager stay as they are.
        if (DataModuleDB->QueryWriteTest.IsEmpty() || ComboWriteTest->currentIndex() < 0) return;
        QueryWriteTestHist.Database = &DataModuleDB->Database;
        QueryWriteTestHist.Close();
        // The conditions must stay the same as those of the page query, or the number of pages no
        // longer fits the rows.
        QueryWriteTestHist.SQL =
            "SELECT COUNT(*) FROM tbl_WriteTestHistory WHERE UserID = CAST(? AS integer) AND "
            "WriteTestID = CAST(? AS integer)";
        QueryWriteTestHist.SetParams(
            {UserID, std::to_string(ComboWriteTest->currentData().toInt())});
        QueryWriteTestHist.Open();
        const long long count = QueryWriteTestHist.FieldByName("COUNT").AsInt64();
        QueryWriteTestHist.Close();
        // The 10 is the page size and must agree with PageOffset, LIMIT and the axis maximum in
        // ShowWriteTestPage. For example, 23 results fill pages of 10, 10 and 3.
        Pager->Restart(count, 10);
    } catch (...) {
        ShowErrorFor(std::current_exception());
        return;
    }
    // Reached only after a successful count, and outside the try because the loader reports its
    // own errors.
    ShowWriteTestPage(1);
}

void TDlgWriteTestGraph::ShowWriteTestPage(int page) {
    try {
        const std::string testId = std::to_string(ComboWriteTest->currentData().toInt());
        QueryWriteTestHist.Close();
        // ORDER BY names the table's column in full: a bare WriteTestDate would mean the output
        // column of that name, which is the text made by GraphDateSql and not the stored date.
        QueryWriteTestHist.SQL =
            "SELECT " + GraphDateSql("WriteTestDate") +
            " AS WriteTestDate, WriteTestID, No, "
            "ResultMark FROM tbl_WriteTestHistory WHERE UserID = CAST(? AS integer) AND "
            "WriteTestID = CAST(? AS integer) "
            "ORDER BY tbl_WriteTestHistory.WriteTestDate OFFSET CAST(? AS bigint) LIMIT 10";
        // Pages count from 1, so page 3 has to skip 20 rows and begin with the 21st result.
        QueryWriteTestHist.SetParams({UserID, testId, std::to_string(PageOffset(page, 10))});
        QueryWriteTestHist.Open();
        chart::Chart& c = DBChartWriteTestHist->GetChart();
        // The result is walked once for each series, rewound with First() every time, so the bars
        // and the line get identical points.
        for (auto& s : c.SeriesList) {
            s.Clear();
            for (QueryWriteTestHist.First(); !QueryWriteTestHist.Eof(); QueryWriteTestHist.Next())
                // A score not known is not drawn as 0.
                if (!QueryWriteTestHist.FieldByName("ResultMark").IsNull())
                    s.Add(QueryWriteTestHist.FieldByName("ResultMark").AsFloat(),
                          Q(QueryWriteTestHist.FieldByName("WriteTestDate").AsString()));
        }
        c.Bottom.Labels = !QueryWriteTestHist.IsEmpty();
        c.Title = ComboWriteTest->currentText() + QStringLiteral("  筆記試験履歴　（") +
                  Q(UserName) + QStringLiteral("）　");
        c.Bottom.Maximum = 10;
        c.Left.Title = QStringLiteral("結果点数");
        // No full mark set: the axis is drawn to what the scores reach.
        const std::optional<int> full = DataModuleDB->WriteTestFullMark(testId);
        // With a full mark of 30 the axis runs from 0 to 30 on every page, which keeps the pages
        // comparable.
        c.Left.Automatic = !full;
        if (full) c.Left.Maximum = *full;
        // The pager learns of the page only once its rows are loaded; if the query throws, it is
        // not told of a page that was never drawn.
        Pager->Shown(page);
        DBChartWriteTestHist->update();
    } catch (...) {
        ShowErrorFor(std::current_exception());
    }
}

}  // namespace manager
