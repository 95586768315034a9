#pragma once
// A small band report: A4 pages laid out in 96-dpi design pixels from title,
// page-header, group, detail and child bands holding labels, data texts,
// rich texts, shapes, images, page numbers and painted boxes (charts).
// Preparing lays every page out once and keeps a snapshot of what each band
// printed, so the preview, a printer and a PDF show the same pages.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QPainter;
class QPageLayout;
class QPrinter;
class QWidget;

namespace report {

constexpr double kDesignDpi = 96.0;
inline double MmToPx(double mm) { return mm * kDesignDpi / 25.4; }

// A font whose size is given in points (as at 96 dpi) or in design pixels;
// sizes are kept in pixels so that every device lays text out alike.
QFont FontPt(const QString& family, double pt, bool bold = false);
QFont FontPx(const QString& family, int px, bool bold = false);

// The page scaled alike in both directions to fill as much of the area as it can, centred:
// another paper or the landscape orientation prints the page whole, never distorted.
QRectF FitPage(const QSizeF& page, const QRectF& area);
// Where a page of pageMm lands on the paper of a page layout, in millimetres from the paper's
// corner. On paper of its own size at its own size from the corner (its own margins clear the
// printer's), turned a quarter when the paper lies the other way (A4 landscape). On other paper
// in the printable part, centred, turned a quarter when the paper lies the other way than the
// page, at its own size where that fits and otherwise as large as the paper allows.
struct PagePlacement {
    QSizeF PaperMm;
    QRectF PageMm;  // the page's box on the paper (turned: its width is the page's height)
    bool Turned = false;
};
PagePlacement PlacePage(const QSizeF& pageMm, const QPageLayout& layout);

enum class Align { Left, Center, Right };

struct PrintContext {
    int Page = 1;       // 1-based
    int PageCount = 0;  // of the previous preparing; 0 before the first
};

class TQRItem {
public:
    virtual ~TQRItem() = default;
    QString Name;
    QRectF Rect;  // inside the band
    int Z = 0;    // higher paints later
    bool Enabled = true;

    virtual std::unique_ptr<TQRItem> Clone() const = 0;
    virtual void Resolve(const PrintContext&) {}  // text fixed for this print
    virtual double StretchedHeight() const { return Rect.height(); }
    virtual bool Stretch() const { return false; }  // grows its band
    virtual void Paint(QPainter& p) const = 0;      // in band coordinates
};

// How a fitted label prints its text: the type and the lines, each its own width.
struct FittedText {
    QFont Font;
    QStringList Lines;
    double LineHeight = 0;
    double Height() const { return LineHeight * Lines.size(); }
};

class TQRLabel : public TQRItem {
public:
    QString Text;
    QFont Font;
    QColor Color = Qt::black;
    QColor Background = Qt::transparent;
    Align Alignment = Align::Left;
    bool WordWrap = false;
    bool AutoSize = true;  // width (and height) follow the text
    bool VCenter = false;
    // A text of any length printed whole inside Rect (a name): in Font on one line when it
    // fits, else on up to FitLines lines in type as much smaller as needed, never below
    // MinFontPx; lines break after a blank where one is near. The block sits at the bottom of
    // Rect (for VCenter: the middle; for FitTop: the top). With FitGrow, a text that does not fit
    // even then goes on in more lines and its band grows to hold them. AutoSize and WordWrap are
    // unused.
    bool Fit = false;
    bool FitTop = false;
    int FitLines = 1;
    int MinFontPx = 8;
    bool FitGrow = false;
    // With FitMostLines, a text that needs more lines even in the least type is cut to that
    // many, whole characters, its end marked 「…」; a trailing FitKeepEnd stays after the mark.
    int FitMostLines = 0;
    QString FitKeepEnd{};
    FittedText Fitted() const;
    QRectF FittedRect() const;  // where the fitted block prints, in band coordinates

    std::unique_ptr<TQRItem> Clone() const override { return std::make_unique<TQRLabel>(*this); }
    void Resolve(const PrintContext&) override;
    double StretchedHeight() const override;
    bool Stretch() const override { return Fit && FitGrow; }
    void Paint(QPainter& p) const override;
};

// A text taken from the data at print time; OnPrint may change it.
class TQRDBText : public TQRLabel {
public:
    std::function<QString()> Value;
    std::function<void(QString& text)> OnPrint;
    std::unique_ptr<TQRItem> Clone() const override { return std::make_unique<TQRDBText>(*this); }
    void Fetch();  // Value, then OnPrint; the band calls it before anything is copied
};

// Lines of text (rich text or memo); with Stretch the band grows to hold them.
class TQRRichText : public TQRItem {
public:
    QStringList Lines;
    QFont Font;
    QColor Color = Qt::black;
    bool WordWrap = true;
    bool StretchBand = true;
    // A box that does not stretch holds its lines whole: in Font where they fit, else in type
    // as much smaller as needed, never below MinFontPx (0: Font always, cut at the box).
    int MinFontPx = 0;
    QFont PrintedFont() const;

    std::unique_ptr<TQRItem> Clone() const override { return std::make_unique<TQRRichText>(*this); }
    double TextHeight() const;
    QStringList VisualLines() const;  // the lines as printed, each wrapped line on its own
    double StretchedHeight() const override;
    bool Stretch() const override { return StretchBand; }
    void Paint(QPainter& p) const override;
};

enum class ShapeKind { Rectangle, HorzLine, VertLine, TopLine };

class TQRShape : public TQRItem {
public:
    ShapeKind Kind = ShapeKind::Rectangle;
    QColor PenColor = Qt::black;
    Qt::PenStyle PenStyle = Qt::SolidLine;
    double PenWidth = 1;
    QColor Brush = Qt::transparent;
    std::unique_ptr<TQRItem> Clone() const override { return std::make_unique<TQRShape>(*this); }
    void Paint(QPainter& p) const override;
};

class TQRImage : public TQRItem {
public:
    QImage Picture;
    bool StretchPicture = false;  // else drawn at its own size from the top left, clipped
    std::unique_ptr<TQRItem> Clone() const override { return std::make_unique<TQRImage>(*this); }
    void Paint(QPainter& p) const override;
};

// The page number ("%1" = page, "%2" = pages).
class TQRSysData : public TQRLabel {
public:
    QString Format = QStringLiteral("%1");
    std::unique_ptr<TQRItem> Clone() const override { return std::make_unique<TQRSysData>(*this); }
    void Resolve(const PrintContext& c) override;
};

// A box painted by a function, e.g. a chart; what it paints is captured
// when it is set, so later changes of the source do not reach printed pages.
class TQRPaintBox : public TQRItem {
public:
    std::function<void(QPainter&, const QRectF&)> Painter;
    std::unique_ptr<TQRItem> Clone() const override { return std::make_unique<TQRPaintBox>(*this); }
    void Paint(QPainter& p) const override;
};

enum class BandType { Title, PageHeader, GroupHeader, Detail, Child, GroupFooter };

class TQRBand {
public:
    TQRBand(BandType type, QString name, double height) noexcept
        : Type(type), Name(std::move(name)), Height(height) {}
    BandType Type;
    QString Name;
    double Height;
    bool Enabled = true;
    bool FrameTop = false, FrameBottom = false, FrameLeft = false, FrameRight = false;
    QColor FrameColor = Qt::black;
    QColor Color = Qt::transparent;
    TQRBand* ChildBand = nullptr;  // printed right after this band
    // Group header: a new group whenever Expression changes; Footer closes it.
    std::function<QString()> Expression;
    TQRBand* Footer = nullptr;
    std::function<void(TQRBand&)> BeforePrint;

    template <class T>
    T* Add(const QString& name, double x, double y, double w, double h) {
        auto item = std::make_unique<T>();
        item->Name = name;
        item->Rect = QRectF(x, y, w, h);
        item->Z = static_cast<int>(items_.size());
        T* raw = item.get();
        items_.push_back(std::move(item));
        return raw;
    }
    TQRLabel* AddLabel(const QString& text, double x, double y, const QFont& font,
                       const QString& name = {});
    TQRShape* AddShape(ShapeKind kind, double x, double y, double w, double h,
                       const QString& name = {});
    void BringToFront(TQRItem* item);
    void SendToBack(TQRItem* item);
    TQRItem* Find(const QString& name) const;
    const std::vector<std::unique_ptr<TQRItem>>& Items() const { return items_; }

private:
    std::vector<std::unique_ptr<TQRItem>> items_;
};

// What one band printed on one page.
struct PlacedBand {
    QRectF Rect;  // on the page, design pixels
    QColor Color;
    bool FrameTop, FrameBottom, FrameLeft, FrameRight;
    QColor FrameColor;
    std::vector<std::unique_ptr<TQRItem>> Items;  // sorted by Z
};
struct PreparedPage {
    std::vector<PlacedBand> Bands;
};

class TQuickRep {
public:
    TQuickRep();
    ~TQuickRep();
    TQuickRep(const TQuickRep&) = delete;
    TQuickRep& operator=(const TQuickRep&) = delete;

    // A4 portrait; margins in millimetres.
    QSizeF PageSizeMm{210, 297};
    double MarginTop = 10, MarginBottom = 10, MarginLeft = 10, MarginRight = 10;
    bool PrintIfEmpty = true;

    TQRBand* AddBand(BandType type, const QString& name, double height);
    TQRBand* Band(const QString& name) const;

    // The data set: rows visited in order; none = the detail prints once.
    std::function<int()> RowCount;
    std::function<void(int row)> SetRow;

    int Prepare();  // lays out the pages; returns their number
    int PageCount() const { return static_cast<int>(pages_.size()); }
    const std::vector<PreparedPage>& Pages() const { return pages_; }
    QSizeF PagePx() const;  // 794 x 1123 for A4

    void PaintPage(QPainter& p, int index, const QRectF& target) const;
    // The page where it lands on paper (PlacePage), the paper's corner at origin, pxPerMm the
    // device's pixels to a millimetre across and down: what a printer prints and the preview
    // shows.
    void PaintPlaced(QPainter& p, int index, const PagePlacement& at, const QSizeF& pxPerMm,
                     const QPointF& origin = {}) const;
    // The paper the report prints on: its printer's choice, A4 portrait before one is made.
    QPageLayout PaperLayout() const;
    QImage RenderPage(int index, double scale = 1.0) const;
    // Prints the prepared pages with the printer's settings (page range, copies), through
    // platform::PrintOut (a job sent to a printer is followed, OnJobTrouble); when it fails,
    // *failure says why in Japanese.
    bool Print(QPrinter& printer, QString* failure = nullptr) const;
    // The same with the choices of Printer() on a job printer of its own: a job that fails
    // leaves Printer() as it was, so the next print after a change of settings works.
    bool Print(QString* failure = nullptr);
    // Told, in Japanese, when a print sent to a printer stops, is held or refused afterwards
    // (followed by platform::PrintOut); nothing when it completes.
    std::function<void(const QString& trouble)> OnJobTrouble;
    bool FollowingJob() const { return !following_.isNull(); }  // the last print's job
    bool ExportPdf(const QString& path) const;

    QPrinter& Printer();                 // the report's own printer and its choices
    bool PrinterSetup(QWidget* parent);  // printer, copies, page range, orientation
    std::function<void()> OnPreview;     // asked for by Preview after preparing
    void Preview();

private:
    void PrintBand(TQRBand* band, bool& pageOpen);
    // Cuts a band's lines where they would pass `room`; what is cut off, to go on below the
    // next page's header; nothing when the band has no lines to cut or none fits.
    std::optional<PlacedBand> SplitBand(PlacedBand& band, double room) const;
    void NewPage();
    double HeaderHeight() const;

    std::vector<std::unique_ptr<TQRBand>> bands_;
    std::vector<PreparedPage> pages_;
    std::unique_ptr<QPrinter> printer_;
    mutable QPointer<QObject> following_;  // set by a print, which leaves the pages as they are
    PrintContext ctx_;
    double y_ = 0;
    bool printingHeader_ = false;
};

}  // namespace report
