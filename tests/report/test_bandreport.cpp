// The band-report layer: page breaks and headers, groups, stretching texts,
// print events, z-order, images, and the same pages on a PDF.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>
#include <cstdlib>
#include <map>

#include "report/Bandreport.h"
#include "report/Qrpreview.h"
#include "tests/report/Recordingprinter.h"

using namespace report;

namespace {

const QString kFamily = QStringLiteral("IPAGothic");

// A list report: page header with "page / pages", a group header per key,
// a detail band per row.
struct ListReport {
    std::vector<QString> keys;
    int row = 0;
    TQuickRep rep;
    TQRBand* header;
    TQRBand* group;
    TQRBand* detail;
    TQRSysData* pageNo;
    TQRDBText* key;
    ListReport(int rows, int perKey) {
        for (int i = 0; i < rows; ++i) keys.push_back(QString::number(i / perKey));
        rep.MarginTop = rep.MarginBottom = 10;
        header = rep.AddBand(BandType::PageHeader, "Header", 25);
        pageNo = header->Add<TQRSysData>("Page", 600, 8, 0, 0);
        pageNo->Format = QStringLiteral("%1 / %2");
        pageNo->Font = FontPt(kFamily, 9);
        group = rep.AddBand(BandType::GroupHeader, "Group", 30);
        group->Expression = [this] { return keys[static_cast<size_t>(row)]; };
        key = group->Add<TQRDBText>("Key", 8, 8, 0, 0);
        key->Font = FontPt(kFamily, 9);
        key->Value = [this] { return QStringLiteral("key ") + keys[static_cast<size_t>(row)]; };
        detail = rep.AddBand(BandType::Detail, "Detail", 40);
        rep.RowCount = [this] { return static_cast<int>(keys.size()); };
        rep.SetRow = [this](int r) { row = r; };
    }
    // Texts of one band kind on a page, in order.
    std::vector<QString> Texts(int page, const QString& item) const {
        std::vector<QString> t;
        for (const auto& b : rep.Pages()[static_cast<size_t>(page)].Bands)
            for (const auto& i : b.Items)
                if (i->Name == item) t.push_back(static_cast<const TQRLabel*>(i.get())->Text);
        return t;
    }
};

}  // namespace

TEST(BandReport, BreaksPagesRepeatsThePageHeaderAndCountsPagesOnTheSecondPreparing) {
    // Body of A4 less 20 mm: 1047 px; header 25; 70 px per row pair.
    ListReport r(30, 1);
    const int pages = r.rep.Prepare();
    EXPECT_EQ(pages, 3);  // 14 rows a page (25 + 14 * 70 = 1005)
    EXPECT_EQ(r.Texts(0, "Page"), std::vector<QString>{"1 / 0"});
    EXPECT_EQ(r.rep.Prepare(), 3);
    EXPECT_EQ(r.Texts(2, "Page"), std::vector<QString>{"3 / 3"});
    EXPECT_EQ(r.Texts(0, "Key").size(), 14u);
    EXPECT_EQ(r.Texts(2, "Key").back(), "key 29");
    for (const auto& p : r.rep.Pages())
        for (const auto& b : p.Bands) EXPECT_LE(b.Rect.bottom(), r.rep.PagePx().height() - 37);
}

TEST(BandReport, GroupHeaderPrintsOnceperKeyAndTheFooterClosesEachGroup) {
    ListReport r(6, 3);
    TQRBand* footer = r.rep.AddBand(BandType::GroupFooter, "Footer", 1);
    footer->FrameTop = true;
    r.group->Footer = footer;
    r.rep.Prepare();
    EXPECT_EQ(r.Texts(0, "Key"), (std::vector<QString>{"key 0", "key 1"}));
    std::vector<QString> order;
    for (const auto& b : r.rep.Pages()[0].Bands)
        order.push_back(b.Rect.height() == 1 ? "F" : b.Rect.height() == 30 ? "G" : "x");
    EXPECT_EQ(order, (std::vector<QString>{"x", "G", "x", "x", "x", "F", "G", "x", "x", "x", "F"}));
}

TEST(BandReport, EmptyDataStillGivesOnePageWithTitleAndHeader) {
    ListReport r(0, 1);
    r.rep.AddBand(BandType::Title, "Title", 371);
    EXPECT_EQ(r.rep.Prepare(), 1);
    EXPECT_EQ(r.rep.Pages()[0].Bands.size(), 2u);
}

TEST(BandReport, APrintEventFillsOtherBandsAndRichTextStretchesItsBand) {
    ListReport r(2, 1);
    TQRRichText* text = r.detail->Add<TQRRichText>("Text", 112, 8, 593, 20);
    text->Font = FontPt(kFamily, 9);
    TQRLabel* time = r.group->Add<TQRLabel>("Time", 124, 8, 0, 0);
    time->Font = text->Font;
    r.key->OnPrint = [&](QString& t) {
        const bool first = t.endsWith('0');
        t.clear();  // the key itself never prints
        time->Text = first ? "10:05:33" : "";
        text->Lines = first ? QStringList{"a", "b", "c", "d", "e"} : QStringList{"x"};
        r.detail->Height = 12;
    };
    r.rep.Prepare();
    EXPECT_EQ(r.Texts(0, "Key"), (std::vector<QString>{"", ""}));
    EXPECT_EQ(r.Texts(0, "Time"), (std::vector<QString>{"10:05:33", ""}));
    const auto& bands = r.rep.Pages()[0].Bands;
    const double lh = QFontMetricsF(text->Font).lineSpacing();
    EXPECT_NEAR(bands[2].Rect.height(), 8 + 5 * lh, 0.01);  // stretched to five lines
    EXPECT_NEAR(bands[4].Rect.height(), 28, 0.01);          // one line fits the start height
}

TEST(BandReport, ZOrderImagesAndLinesPaintAsPlaced) {
    TQuickRep rep;
    rep.MarginTop = rep.MarginLeft = 0;
    TQRBand* b = rep.AddBand(BandType::Detail, "D", 300);
    auto* cover = b->AddShape(ShapeKind::Rectangle, 0, 0, 100, 100);
    cover->Brush = Qt::blue;
    cover->PenColor = Qt::blue;
    auto* under = b->AddShape(ShapeKind::Rectangle, 0, 0, 100, 100);
    under->Brush = Qt::red;
    under->PenColor = Qt::red;
    b->BringToFront(cover);
    QImage photo(100, 200, QImage::Format_RGB32);
    photo.fill(Qt::green);
    auto* img = b->Add<TQRImage>("Photo", 150, 0, 129, 161);
    img->Picture = photo;  // own size, cut at the frame
    auto* dotted = b->AddShape(ShapeKind::HorzLine, 0, 200, 300, 20);
    dotted->PenStyle = Qt::DotLine;
    rep.Prepare();
    QImage page = rep.RenderPage(0);
    EXPECT_EQ(page.pixelColor(50, 50), QColor(Qt::blue));
    EXPECT_EQ(page.pixelColor(160, 150), QColor(Qt::green));
    EXPECT_EQ(page.pixelColor(260, 50), QColor(Qt::white));   // beyond the picture's width
    EXPECT_EQ(page.pixelColor(160, 170), QColor(Qt::white));  // below the frame's 161
    int dark = 0;
    for (int x = 0; x < 300; ++x) dark += page.pixelColor(x, 210).lightness() < 128;
    EXPECT_GT(dark, 60);
    EXPECT_LT(dark, 240);  // dotted, not solid
    b->SendToBack(cover);
    rep.Prepare();
    EXPECT_EQ(rep.RenderPage(0).pixelColor(50, 50), QColor(Qt::red));
}

TEST(BandReport, PdfHoldsEveryPageAndPreviewIgnoresPagesOutOfRange) {
    ListReport r(30, 1);
    r.rep.Prepare();
    QTemporaryDir dir;
    const QString path = dir.filePath("list.pdf");
    ASSERT_TRUE(r.rep.ExportPdf(path));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray pdf = f.readAll();
    EXPECT_TRUE(pdf.startsWith("%PDF"));
    EXPECT_EQ(pdf.count("/Type /Page\n") + pdf.count("/Type /Page\r") + pdf.count("/Type /Page "),
              3);

    TQRPreview preview;
    preview.SetReport(&r.rep);
    EXPECT_EQ(preview.PageNumber(), 1);
    preview.SetPageNumber(0);
    EXPECT_EQ(preview.PageNumber(), 1);
    preview.SetPageNumber(3);
    preview.SetPageNumber(4);
    EXPECT_EQ(preview.PageNumber(), 3);
}

namespace {

// A report of one detail band per row, each with a stretching text of the
// given lines, below a page header.
struct LinesReport {
    std::vector<QStringList> rows;
    int row = 0;
    TQuickRep rep;
    TQRRichText* text;
    explicit LinesReport(std::vector<QStringList> r) : rows(std::move(r)) {
        rep.MarginTop = 5;
        rep.MarginBottom = rep.MarginLeft = rep.MarginRight = 10;
        TQRBand* h = rep.AddBand(BandType::PageHeader, "Header", 25);
        auto* no = h->Add<TQRSysData>("Page", 600, 8, 0, 0);
        no->Font = FontPt(kFamily, 9);
        TQRBand* d = rep.AddBand(BandType::Detail, "Detail", 12);
        d->FrameLeft = d->FrameRight = true;
        auto* label = d->AddLabel(QStringLiteral("[訓練内容]"), 8, 8, FontPt(kFamily, 9), "Label");
        label->Background = Qt::white;
        text = d->Add<TQRRichText>("Text", 112, 8, 593, 20);
        text->Font = FontPt(kFamily, 9);
        rep.RowCount = [this] { return static_cast<int>(rows.size()); };
        rep.SetRow = [this](int i) { row = i; };
        d->BeforePrint = [this](TQRBand&) { text->Lines = rows[static_cast<size_t>(row)]; };
    }
    // Every line printed, page by page, each with its bottom on the page.
    std::vector<std::pair<QString, double>> PrintedLines() const {
        std::vector<std::pair<QString, double>> out;
        for (const auto& page : rep.Pages())
            for (const auto& b : page.Bands)
                for (const auto& i : b.Items)
                    if (auto* t = dynamic_cast<const TQRRichText*>(i.get())) {
                        const double step = QFontMetricsF(t->Font).lineSpacing();
                        const QStringList lines = t->VisualLines();
                        for (int k = 0; k < lines.size(); ++k)
                            out.emplace_back(lines[k],
                                             b.Rect.top() + t->Rect.top() + step * (k + 1));
                    }
        return out;
    }
};

}  // namespace

TEST(BandReport, ABandTallerThanThePageLeftGoesOnBelowTheNextHeaderLineByLine) {
    QStringList runs, comment;
    for (int i = 1; i <= 150; ++i) runs << QString("run %1").arg(i);
    for (int i = 1; i <= 80; ++i) comment << QString("comment %1").arg(i);
    // A line longer than the text is wide wraps, and its pieces break like lines.
    comment << QString(900, QChar(0x3042));
    LinesReport r({{"first"}, runs, comment, {"last"}});
    const int pages = r.rep.Prepare();
    const double bottom = r.rep.PagePx().height() - MmToPx(10);
    const auto lines = r.PrintedLines();
    std::map<QString, int> seen;
    QString wrapped;
    for (const auto& [text, lineBottom] : lines) {
        ++seen[text];
        EXPECT_LE(lineBottom, bottom + 1e-6) << text.toStdString() << " passes the margin";
        if (text.startsWith(QChar(0x3042))) wrapped += text;
    }
    for (const QStringList& row : r.rows)
        for (const QString& l : row)
            if (!l.startsWith(QChar(0x3042))) {
                EXPECT_EQ(seen[l], 1) << l.toStdString();
            }
    EXPECT_EQ(wrapped, QString(900, QChar(0x3042)));
    EXPECT_EQ(seen["last"], 1);
    // 150 lines do not fit one page; the page count is the pages laid out.
    ASSERT_GE(pages, 3);
    EXPECT_EQ(r.rep.Prepare(), pages);
    for (int p = 0; p < pages; ++p) {
        const auto& bands = r.rep.Pages()[static_cast<size_t>(p)].Bands;
        ASSERT_GE(bands.size(), 2u);
        // Each page: its header, then the bands, none past the bottom margin.
        EXPECT_DOUBLE_EQ(bands[1].Rect.top(), MmToPx(5) + 25);
        for (const auto& b : bands) EXPECT_LE(b.Rect.bottom(), bottom + 1e-6);
    }
    SCOPED_TRACE("the page numbers of the second preparing");
    const auto& last = r.rep.Pages().back().Bands.front().Items;
    EXPECT_EQ(static_cast<const TQRLabel*>(last.front().get())->Text, QString::number(pages));
}

TEST(BandReport, APageKeepsItsShapeOnLandscapeAndOtherPaper) {
    ListReport r(30, 1);
    r.rep.Prepare();
    struct Case {
        QPageSize::PageSizeId paper;
        QPageLayout::Orientation orientation;
    };
    const Case cases[] = {{QPageSize::A4, QPageLayout::Portrait},
                          {QPageSize::A4, QPageLayout::Landscape},
                          {QPageSize::Letter, QPageLayout::Portrait},
                          {QPageSize::Letter, QPageLayout::Landscape},
                          {QPageSize::A3, QPageLayout::Portrait}};
    for (const Case& c : cases) {
        rtest::RecordingPrinter printer(c.paper, c.orientation);
        // A printer that cannot print the outer 12 pt (4.23 mm) of the paper, as many report.
        const double hardware = 12 * 25.4 / 72;
        printer.SetHardwareMargins(QMarginsF(hardware, hardware, hardware, hardware));
        SCOPED_TRACE(printer.PaperPx().width());
        ASSERT_TRUE(r.rep.Print(printer));
        EXPECT_EQ(printer.Pages(), 3);
        // The white sheet painted first on each page is the page itself; on landscape paper
        // it lies turned a quarter, along the paper.
        const bool turned = c.orientation == QPageLayout::Landscape;
        const auto& shapes = printer.Painted().Shapes;
        ASSERT_FALSE(shapes.empty());
        const QRectF sheet = shapes.front().Box;
        EXPECT_EQ(shapes.front().Brush, QColor(Qt::white));
        const double aspect = turned ? 297.0 / 210.0 : 210.0 / 297.0;
        EXPECT_NEAR(sheet.width() / sheet.height(), aspect, aspect * 0.01);
        const QRectF paper = printer.PaperPx();
        EXPECT_TRUE(rtest::Inside(paper, sheet));
        const double dotsPerMm = 1200 / 25.4;
        if (c.paper == QPageSize::A4) {
            // A4 on A4: the page at its own size from the paper's corner, 210 x 297 mm; the
            // report's own margins (10 mm here) clear the printer's.
            EXPECT_EQ(sheet, paper);
            EXPECT_NEAR(std::min(sheet.width(), sheet.height()), 210 * dotsPerMm, dotsPerMm / 2);
            EXPECT_NEAR(std::max(sheet.width(), sheet.height()), 297 * dotsPerMm, dotsPerMm / 2);
            ASSERT_FALSE(printer.Painted().Texts.empty());
            for (const auto& t : printer.Painted().Texts) {
                EXPECT_GE(t.Box.top(), 10 * dotsPerMm - 1) << t.Text.toStdString();
                EXPECT_GE(t.Box.left(), 10 * dotsPerMm - 1) << t.Text.toStdString();
            }
        } else {
            // Other paper: centred in the printable part, at its own size where that holds it
            // (A3), else as large as it allows (Letter: 91 %, landscape as portrait).
            const QRectF printable = paper.adjusted(hardware * dotsPerMm, hardware * dotsPerMm,
                                                    -hardware * dotsPerMm, -hardware * dotsPerMm);
            EXPECT_TRUE(rtest::Inside(printable, sheet));
            EXPECT_NEAR(sheet.center().x(), paper.center().x(), 2);
            EXPECT_NEAR(sheet.center().y(), paper.center().y(), 2);
            const double longSide = std::max(sheet.width(), sheet.height());
            if (c.paper == QPageSize::A3) {
                EXPECT_NEAR(longSide, 297 * dotsPerMm, 297 * dotsPerMm * 0.001);  // points
            } else {
                EXPECT_TRUE(std::abs(sheet.width() - printable.width()) < 2 ||
                            std::abs(sheet.height() - printable.height()) < 2);
                EXPECT_NEAR(longSide / (297 * dotsPerMm), (279.4 - 2 * hardware) / 297, 0.005);
            }
        }
        // Turned, the page's top lies along the paper's left edge: its first text is at the
        // left, read from the bottom up.
        if (turned) {
            ASSERT_FALSE(printer.Painted().Texts.empty());
            const QRectF first = printer.Painted().Texts.front().Box;
            EXPECT_LT(first.center().x(), sheet.left() + sheet.width() / 4);
        }
        for (const auto& s : shapes) EXPECT_TRUE(rtest::Inside(sheet, s.Box));

        // The same on a PDF printer set so.
        QTemporaryDir dir;
        const char* keep = std::getenv("SOLVANE_PNG_DIR");
        QPrinter pdf(QPrinter::HighResolution);
        pdf.setOutputFormat(QPrinter::PdfFormat);
        pdf.setPageSize(QPageSize(c.paper));
        pdf.setPageOrientation(c.orientation);
        pdf.setOutputFileName(
            QString("%1/page-%2-%3.pdf")
                .arg(keep ? QString(keep) : dir.path(), QPageSize(c.paper).key())
                .arg(c.orientation == QPageLayout::Landscape ? "landscape" : "portrait"));
        ASSERT_TRUE(r.rep.Print(pdf));
        EXPECT_TRUE(QFile::exists(pdf.outputFileName()));
    }
}

// A report printed to a PDF file (the export, or the print dialog's "print to
// file") holds a patient's data: the writer alone may read it, whatever the
// umask, and nothing of it stays under another name.
TEST(BandReport, PdfFilesArePrivateAndWrittenWhole) {
    ListReport r(30, 1);
    r.rep.Prepare();
    QTemporaryDir dir;
    const mode_t oldMask = umask(022);
    const QString exported = dir.filePath("karte.pdf");
    QFile earlier(exported);
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write("old");
    earlier.close();
    ASSERT_TRUE(r.rep.ExportPdf(exported));

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("printed.pdf"));
    ASSERT_TRUE(r.rep.Print(printer));
    EXPECT_EQ(printer.outputFileName(), dir.filePath("printed.pdf"));
    printer.setOutputFileName(dir.filePath("gone/x.pdf"));
    EXPECT_FALSE(r.rep.Print(printer));
    umask(oldMask);

    for (const QString& path : {exported, dir.filePath("printed.pdf")}) {
        SCOPED_TRACE(path.toStdString());
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_TRUE(f.readAll().startsWith("%PDF"));
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{"karte.pdf", "printed.pdf"}));
}
