#include "report/Bandreport.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

#include "platform/JapaneseExtras.h"
#include "platform/PrintedFile.h"
#include "platform/Printout.h"

namespace report {

QFont FontPx(const QString& family, int px, bool bold) {
    QFont f(family);
    f.setPixelSize(std::max(1, px));
    f.setBold(bold);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

QFont FontPt(const QString& family, double pt, bool bold) {
    return FontPx(family, static_cast<int>(std::lround(pt * kDesignDpi / 72.0)), bold);
}

namespace {
Qt::Alignment QtAlign(Align a) {
    switch (a) {
        case Align::Center:
            return Qt::AlignHCenter;
        case Align::Right:
            return Qt::AlignRight;
        default:
            return Qt::AlignLeft;
    }
}
}  // namespace

// ---------------------------------------------------------------- items

namespace {

// Greedy lines of at most `width`, a line broken after its last blank when that keeps at least
// half of it, else before the character that would pass the width.
QStringList WrapName(const QString& text, const QFontMetricsF& fm, double width) {
    QStringList lines;
    QString line;
    for (const QChar c : text) {
        if (c.isLowSurrogate() && !line.isEmpty()) {
            line += c;
            continue;
        }
        const QString tried = line + c;
        if (line.isEmpty() || fm.horizontalAdvance(tried) <= width) {
            line = tried;
            continue;
        }
        int blank = -1;
        for (int i = line.size() - 1; i > 0; --i)
            if (line[i].isSpace()) {
                blank = i;
                break;
            }
        if (blank >= line.size() / 2) {
            lines << line.left(blank + 1).trimmed();
            line = line.mid(blank + 1) + c;
        } else {
            lines << line;
            line = QString(c);
        }
    }
    if (!line.isEmpty() || lines.isEmpty()) lines << line;
    return lines;
}

}  // namespace

FittedText TQRLabel::Fitted() const {
    const int full = Font.pixelSize() > 0 ? Font.pixelSize() : 12;
    const int least = std::min(full, std::max(1, MinFontPx));
    FittedText out;
    for (int px = full; px >= least; --px) {
        QFont f = Font;
        f.setPixelSize(px);
        const QFontMetricsF fm(f);
        const QStringList lines = WrapName(Text, fm, Rect.width());
        const double height = fm.height() * lines.size();
        bool wide = false;
        for (const QString& l : lines) wide = wide || fm.horizontalAdvance(l) > Rect.width();
        out = {f, lines, fm.height()};
        if (!wide && lines.size() <= std::max(1, FitLines) && height <= Rect.height() + 0.01)
            return out;
    }
    if (FitMostLines <= 0 || out.Lines.size() <= FitMostLines) return out;
    // Cut: the longest head that fits the lines with the mark, found by halving (more
    // characters never take fewer lines).
    const QFontMetricsF fm(out.Font);
    const QString end = QStringLiteral("…") + (Text.endsWith(FitKeepEnd) ? FitKeepEnd : QString());
    const QString body = Text.endsWith(FitKeepEnd) ? Text.chopped(FitKeepEnd.size()) : Text;
    auto fits = [&](qsizetype n, QStringList* lines) {
        *lines = WrapName(body.left(n) + end, fm, Rect.width());
        bool wide = false;
        for (const QString& l : *lines) wide = wide || fm.horizontalAdvance(l) > Rect.width();
        return !wide && lines->size() <= FitMostLines;
    };
    qsizetype lo = 0, hi = body.size();
    QStringList best;
    fits(0, &best);
    while (lo < hi) {
        const qsizetype mid = (lo + hi + 1) / 2;
        QStringList lines;
        if (fits(mid, &lines))
            lo = mid;
        else
            hi = mid - 1;
    }
    // Never half of a pair of surrogates.
    if (lo > 0 && body[lo - 1].isHighSurrogate()) --lo;
    fits(lo, &best);
    out.Lines = best;
    return out;
}

QRectF TQRLabel::FittedRect() const {
    const FittedText t = Fitted();
    const QFontMetricsF fm(t.Font);
    double w = 0;
    for (const QString& l : t.Lines) w = std::max(w, fm.horizontalAdvance(l));
    const double h = t.Height();
    double top = Rect.bottom() - h;
    if (VCenter) top = Rect.center().y() - h / 2;
    if (FitTop) top = Rect.top();
    if (h > Rect.height()) top = Rect.top();  // grown: from the top down
    double left = Rect.left();
    if (Alignment == Align::Right) left = Rect.right() - w;
    if (Alignment == Align::Center) left = Rect.center().x() - w / 2;
    return QRectF(left, top, w, h);
}

double TQRLabel::StretchedHeight() const {
    if (!Stretch()) return Rect.height();
    return std::max(Rect.height(), Fitted().Height());
}

void TQRLabel::Resolve(const PrintContext&) {
    if (!AutoSize || Fit) return;
    QFontMetricsF fm(Font);
    if (WordWrap) {
        QRectF r = fm.boundingRect(QRectF(0, 0, Rect.width(), 1e6), Qt::TextWordWrap, Text);
        Rect.setHeight(std::max(fm.height(), r.height()));
    } else {
        const double w = fm.horizontalAdvance(Text);
        if (Alignment == Align::Right) Rect.setLeft(Rect.right() - w);
        Rect.setWidth(w);
        Rect.setHeight(fm.height());
    }
}

void TQRLabel::Paint(QPainter& p) const {
    if (Background.alpha() > 0) p.fillRect(Rect, Background);
    if (Fit) {
        const FittedText t = Fitted();
        const QRectF block = FittedRect();
        p.setFont(t.Font);
        p.setPen(Color);
        for (int i = 0; i < t.Lines.size(); ++i)
            p.drawText(
                QRectF(Rect.left(), block.top() + i * t.LineHeight, Rect.width(), t.LineHeight),
                QtAlign(Alignment) | Qt::AlignTop, t.Lines[i]);
        return;
    }
    p.setFont(Font);
    p.setPen(Color);
    p.drawText(Rect,
               QtAlign(Alignment) | (VCenter ? Qt::AlignVCenter : Qt::AlignTop) |
                   (WordWrap ? Qt::TextWordWrap : 0),
               Text);
}

void TQRDBText::Fetch() {
    if (Value) Text = Value();
    if (OnPrint) OnPrint(Text);
}

namespace {
double LinesHeight(const QStringList& lines, const QFont& font, double width, bool wrap) {
    QFontMetricsF fm(font);
    if (!wrap) return fm.lineSpacing() * lines.size();
    double h = 0;
    for (const QString& l : lines) {
        QRectF r = fm.boundingRect(QRectF(0, 0, width, 1e6), Qt::TextWordWrap,
                                   l.isEmpty() ? QStringLiteral(" ") : l);
        h += std::max(fm.lineSpacing(), r.height());
    }
    return h;
}
}  // namespace

QFont TQRRichText::PrintedFont() const {
    if (StretchBand || MinFontPx <= 0 || Font.pixelSize() <= 0) return Font;
    QFont f = Font;
    for (int px = Font.pixelSize(); px >= MinFontPx; --px) {
        f.setPixelSize(px);
        if (LinesHeight(Lines, f, Rect.width(), WordWrap) <= Rect.height() + 0.01) break;
    }
    return f;
}

double TQRRichText::TextHeight() const {
    return LinesHeight(Lines, PrintedFont(), Rect.width(), WordWrap);
}

double TQRRichText::StretchedHeight() const {
    return StretchBand ? std::max(Rect.height(), TextHeight()) : Rect.height();
}

void TQRRichText::Paint(QPainter& p) const {
    p.save();
    const QFont font = PrintedFont();
    p.setFont(font);
    p.setPen(Color);
    QRectF box(Rect.topLeft(), QSizeF(Rect.width(), StretchedHeight()));
    p.setClipRect(box.adjusted(0, 0, 1, 1));
    QFontMetricsF fm(font);
    double y = box.top();
    for (const QString& l : Lines) {
        QRectF r(box.left(), y, box.width(), 1e6);
        QRectF used;
        p.drawText(r, Qt::AlignLeft | Qt::AlignTop | (WordWrap ? Qt::TextWordWrap : 0), l, &used);
        y += std::max(fm.lineSpacing(), l.isEmpty() ? 0.0 : used.height());
    }
    p.restore();
}

void TQRShape::Paint(QPainter& p) const {
    QPen pen(PenColor, PenWidth, PenStyle);
    pen.setCapStyle(Qt::FlatCap);
    p.setPen(pen);
    p.setBrush(Brush.alpha() > 0 ? QBrush(Brush) : QBrush(Qt::NoBrush));
    const double h = PenWidth / 2;
    switch (Kind) {
        case ShapeKind::Rectangle:
            p.drawRect(Rect.adjusted(h, h, -h, -h));
            break;
        case ShapeKind::HorzLine: {
            const double y = Rect.center().y();
            p.drawLine(QPointF(Rect.left(), y), QPointF(Rect.right(), y));
            break;
        }
        case ShapeKind::TopLine:
            p.drawLine(QPointF(Rect.left(), Rect.top() + h), QPointF(Rect.right(), Rect.top() + h));
            break;
        case ShapeKind::VertLine: {
            const double x = Rect.center().x();
            p.drawLine(QPointF(x, Rect.top()), QPointF(x, Rect.bottom()));
            break;
        }
    }
}

void TQRImage::Paint(QPainter& p) const {
    if (Picture.isNull()) return;
    if (StretchPicture) {
        p.drawImage(Rect, Picture);
        return;
    }
    const double w = std::min<double>(Rect.width(), Picture.width());
    const double h = std::min<double>(Rect.height(), Picture.height());
    p.drawImage(QRectF(Rect.topLeft(), QSizeF(w, h)), Picture, QRectF(0, 0, w, h));
}

void TQRSysData::Resolve(const PrintContext& c) {
    Text = Format;
    Text.replace(QStringLiteral("%1"), QString::number(c.Page));
    Text.replace(QStringLiteral("%2"), QString::number(c.PageCount));
    TQRLabel::Resolve(c);
}

void TQRPaintBox::Paint(QPainter& p) const {
    if (!Painter) return;
    p.save();
    p.setClipRect(Rect);
    p.setPen(Qt::black);
    p.setBrush(Qt::NoBrush);
    Painter(p, Rect);
    p.restore();
}

// ---------------------------------------------------------------- bands

TQRLabel* TQRBand::AddLabel(const QString& text, double x, double y, const QFont& font,
                            const QString& name) {
    auto* l = Add<TQRLabel>(name, x, y, 0, 0);
    l->Text = text;
    l->Font = font;
    return l;
}

TQRShape* TQRBand::AddShape(ShapeKind kind, double x, double y, double w, double h,
                            const QString& name) {
    auto* s = Add<TQRShape>(name, x, y, w, h);
    s->Kind = kind;
    return s;
}

void TQRBand::BringToFront(TQRItem* item) {
    int z = 0;
    for (auto& i : items_) z = std::max(z, i->Z);
    item->Z = z + 1;
}

void TQRBand::SendToBack(TQRItem* item) {
    int z = 0;
    for (auto& i : items_) z = std::min(z, i->Z);
    item->Z = z - 1;
}

TQRItem* TQRBand::Find(const QString& name) const {
    for (auto& i : items_)
        if (i->Name == name) return i.get();
    return nullptr;
}

// ---------------------------------------------------------------- report

QRectF FitPage(const QSizeF& page, const QRectF& area) {
    if (page.isEmpty() || area.isEmpty()) return area;
    const double scale = std::min(area.width() / page.width(), area.height() / page.height());
    const QSizeF size = page * scale;
    return QRectF(area.center() - QPointF(size.width() / 2, size.height() / 2), size);
}

PagePlacement PlacePage(const QSizeF& pageMm, const QPageLayout& layout) {
    PagePlacement at;
    at.PaperMm = layout.fullRect(QPageLayout::Millimeter).size();
    const auto same = [](const QSizeF& a, const QSizeF& b) {
        return std::abs(a.width() - b.width()) < 1 && std::abs(a.height() - b.height()) < 1;
    };
    const bool pageWide = pageMm.width() > pageMm.height();
    const bool paperWide = at.PaperMm.width() > at.PaperMm.height();
    at.Turned = pageWide != paperWide;
    const QSizeF lying = at.Turned ? pageMm.transposed() : pageMm;
    if (same(lying, at.PaperMm)) {
        at.PageMm = QRectF(QPointF(0, 0), lying);
        return at;
    }
    // The printer's own margins bound what it can print.
    QPageLayout printable = layout;
    printable.setMode(QPageLayout::StandardMode);
    printable.setMargins(layout.minimumMargins());
    const QRectF area = printable.paintRect(QPageLayout::Millimeter);
    const double scale =
        std::min({1.0, area.width() / lying.width(), area.height() / lying.height()});
    const QSizeF size = lying * scale;
    at.PageMm = QRectF(area.center() - QPointF(size.width() / 2, size.height() / 2), size);
    return at;
}

TQuickRep::TQuickRep() = default;
TQuickRep::~TQuickRep() = default;

TQRBand* TQuickRep::AddBand(BandType type, const QString& name, double height) {
    bands_.push_back(std::make_unique<TQRBand>(type, name, height));
    return bands_.back().get();
}

TQRBand* TQuickRep::Band(const QString& name) const {
    for (auto& b : bands_)
        if (b->Name == name) return b.get();
    return nullptr;
}

QSizeF TQuickRep::PagePx() const {
    return QSizeF(std::round(MmToPx(PageSizeMm.width())), std::round(MmToPx(PageSizeMm.height())));
}

double TQuickRep::HeaderHeight() const {
    double h = 0;
    for (auto& b : bands_)
        if (b->Type == BandType::PageHeader && b->Enabled) h += b->Height;
    return h;
}

void TQuickRep::NewPage() {
    pages_.emplace_back();
    ctx_.Page = static_cast<int>(pages_.size());
    y_ = MmToPx(MarginTop);
    for (auto& b : bands_)
        if (b->Type == BandType::PageHeader) {
            bool open = true;
            printingHeader_ = true;
            PrintBand(b.get(), open);
            printingHeader_ = false;
        }
}

namespace {
// Space above and below the lines a band carries on to the next page.
constexpr double kContinuedGap = 4;
}  // namespace

QStringList TQRRichText::VisualLines() const {
    if (!WordWrap) return Lines;
    QStringList out;
    for (const QString& l : Lines) {
        if (l.isEmpty()) {
            out << l;
            continue;
        }
        QTextLayout layout(l, PrintedFont());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(Rect.width());
            out << l.mid(line.textStart(), line.textLength());
        }
        layout.endLayout();
    }
    return out;
}

std::optional<PlacedBand> TQuickRep::SplitBand(PlacedBand& band, double room) const {
    // Only lines of text split, where a line would pass the room left; everything else stays
    // with the part on this page.
    struct Cut {
        TQRRichText* Text;
        QStringList Lines;
        int Fit;
    };
    std::vector<Cut> cuts;
    bool anyKept = false, anyMoved = false;
    for (auto& item : band.Items) {
        auto* text = dynamic_cast<TQRRichText*>(item.get());
        if (!text || !text->Stretch() || text->Lines.isEmpty()) continue;
        Cut c{text, text->VisualLines(), 0};
        const double step = QFontMetricsF(text->Font).lineSpacing();
        while (c.Fit < c.Lines.size() && text->Rect.top() + step * (c.Fit + 1) <= room + 1e-6)
            ++c.Fit;
        anyKept = anyKept || c.Fit > 0;
        anyMoved = anyMoved || c.Fit < c.Lines.size();
        cuts.push_back(std::move(c));
    }
    if (!anyMoved || !anyKept) return std::nullopt;  // moves whole, if at all
    PlacedBand rest;
    for (Cut& c : cuts) {
        if (c.Fit == c.Lines.size()) continue;
        auto moved = std::make_unique<TQRRichText>(*c.Text);
        moved->WordWrap = false;
        moved->Lines = c.Lines.mid(c.Fit);
        moved->Rect.moveTop(kContinuedGap);
        moved->Rect.setHeight(0);
        rest.Items.push_back(std::move(moved));
        c.Text->WordWrap = false;
        c.Text->Lines = c.Lines.mid(0, c.Fit);
        c.Text->Rect.setHeight(
            std::max(0.0, std::min(c.Text->Rect.height(), room - c.Text->Rect.top())));
    }
    return rest;
}

void TQuickRep::PrintBand(TQRBand* band, bool& pageOpen) {
    if (!band || !band->Enabled) return;
    if (!pageOpen) {
        NewPage();
        pageOpen = true;
    }
    if (band->BeforePrint) band->BeforePrint(*band);
    if (!band->Enabled) return;
    // Data texts fetch first, in their order: their print events may change
    // any other item before it is copied.
    for (auto& item : band->Items())
        if (auto* db = dynamic_cast<TQRDBText*>(item.get()); db && db->Enabled) db->Fetch();
    PlacedBand placed;
    double height = band->Height;
    for (auto& item : band->Items()) {
        if (!item->Enabled) continue;
        auto copy = item->Clone();
        placed.Items.push_back(std::move(copy));
    }
    auto resolveAll = [&] {
        height = band->Height;
        for (auto& item : placed.Items) {
            item->Resolve(ctx_);
            if (item->Stretch())
                height = std::max(height, item->Rect.top() + item->StretchedHeight());
        }
    };
    resolveAll();
    const double bottom = PagePx().height() - MmToPx(MarginBottom);
    const double bodyTop = MmToPx(MarginTop) + HeaderHeight();
    auto place = [&](PlacedBand& pb, double h) {
        std::stable_sort(pb.Items.begin(), pb.Items.end(),
                         [](const auto& a, const auto& b) { return a->Z < b->Z; });
        const double width = PagePx().width() - MmToPx(MarginLeft) - MmToPx(MarginRight);
        pb.Rect = QRectF(MmToPx(MarginLeft), y_, width, h);
        pb.Color = band->Color;
        pb.FrameTop = band->FrameTop;
        pb.FrameBottom = band->FrameBottom;
        pb.FrameLeft = band->FrameLeft;
        pb.FrameRight = band->FrameRight;
        pb.FrameColor = band->FrameColor;
        pages_.back().Bands.push_back(std::move(pb));
        y_ += h;
    };
    // A band taller than the space left goes on below the next page's header, line by line; a
    // band that cannot be split moves to the next page whole, unless that page would not hold
    // it either.
    while (!printingHeader_ && y_ + height > bottom + 1e-6) {
        const bool fresh = y_ <= bodyTop + 1e-6;
        std::optional<PlacedBand> rest = SplitBand(placed, bottom - y_);
        if (!rest) {
            if (fresh) break;
            NewPage();
            resolveAll();  // page numbers of the new page
            continue;
        }
        place(placed, bottom - y_);
        NewPage();
        placed = std::move(*rest);
        height = 0;
        for (auto& item : placed.Items) {
            item->Resolve(ctx_);
            height = std::max(height, item->Rect.top() + item->StretchedHeight());
        }
        height += kContinuedGap;
    }
    place(placed, height);
    if (band->ChildBand) PrintBand(band->ChildBand, pageOpen);
}

int TQuickRep::Prepare() {
    ctx_.PageCount = static_cast<int>(pages_.size());
    pages_.clear();
    bool open = false;
    auto find = [&](BandType t) -> std::vector<TQRBand*> {
        std::vector<TQRBand*> v;
        for (auto& b : bands_)
            if (b->Type == t) v.push_back(b.get());
        return v;
    };
    NewPage();
    open = true;
    for (TQRBand* b : find(BandType::Title)) PrintBand(b, open);
    const auto groups = find(BandType::GroupHeader);
    const auto details = find(BandType::Detail);
    const int rows = RowCount ? RowCount() : -1;
    if (rows < 0) {
        for (TQRBand* d : details) PrintBand(d, open);
    } else {
        std::vector<QString> last(groups.size());
        for (int r = 0; r < rows; ++r) {
            if (SetRow) SetRow(r);
            for (size_t g = 0; g < groups.size(); ++g) {
                const QString key = groups[g]->Expression ? groups[g]->Expression() : QString();
                if (r == 0 || key != last[g]) {
                    if (r > 0 && groups[g]->Footer) PrintBand(groups[g]->Footer, open);
                    // A group header never stays alone at the foot of a page.
                    double need = groups[g]->Height;
                    for (TQRBand* d : details) need += d->Height;
                    if (y_ + need > PagePx().height() - MmToPx(MarginBottom) &&
                        y_ > MmToPx(MarginTop) + HeaderHeight() + 1e-6)
                        NewPage();
                    PrintBand(groups[g], open);
                    last[g] = key;
                }
            }
            for (TQRBand* d : details) PrintBand(d, open);
        }
        if (rows > 0)
            for (TQRBand* g : groups)
                if (g->Footer) PrintBand(g->Footer, open);
    }
    return PageCount();
}

void TQuickRep::PaintPage(QPainter& p, int index, const QRectF& target) const {
    if (index < 0 || index >= PageCount()) return;
    const QSizeF page = PagePx();
    p.save();
    p.translate(target.topLeft());
    p.scale(target.width() / page.width(), target.height() / page.height());
    p.fillRect(QRectF(QPointF(0, 0), page), Qt::white);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    for (const PlacedBand& b : pages_[static_cast<size_t>(index)].Bands) {
        if (b.Color.alpha() > 0) p.fillRect(b.Rect, b.Color);
        p.save();
        p.translate(b.Rect.topLeft());
        for (const auto& item : b.Items) item->Paint(p);
        p.restore();
        p.setPen(QPen(b.FrameColor, 1));
        const QRectF r = b.Rect.adjusted(0.5, 0.5, -0.5, -0.5);
        if (b.FrameTop) p.drawLine(r.topLeft(), r.topRight());
        if (b.FrameBottom) p.drawLine(r.bottomLeft(), r.bottomRight());
        if (b.FrameLeft) p.drawLine(r.topLeft(), r.bottomLeft());
        if (b.FrameRight) p.drawLine(r.topRight(), r.bottomRight());
    }
    p.restore();
}

void TQuickRep::PaintPlaced(QPainter& p, int index, const PagePlacement& at, const QSizeF& pxPerMm,
                            const QPointF& origin) const {
    const QRectF box(
        origin + QPointF(at.PageMm.left() * pxPerMm.width(), at.PageMm.top() * pxPerMm.height()),
        QSizeF(at.PageMm.width() * pxPerMm.width(), at.PageMm.height() * pxPerMm.height()));
    if (!at.Turned) {
        PaintPage(p, index, box);
        return;
    }
    // A quarter turn against the clock: the page's top lies along the paper's left edge.
    p.save();
    p.translate(box.center());
    p.rotate(-90);
    PaintPage(p, index, QRectF(-box.height() / 2, -box.width() / 2, box.height(), box.width()));
    p.restore();
}

QPageLayout TQuickRep::PaperLayout() const {
    if (printer_) return printer_->pageLayout();
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF());
}

QImage TQuickRep::RenderPage(int index, double scale) const {
    const QSizeF page = PagePx() * scale;
    QImage img(page.toSize(), QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    PaintPage(p, index, QRectF(QPointF(0, 0), page));
    return img;
}

QPrinter& TQuickRep::Printer() {
    if (!printer_) {
        printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer_->setPageSize(QPageSize(QPageSize::A4));
        printer_->setPageOrientation(QPageLayout::Portrait);
        printer_->setFullPage(true);
        printer_->setCopyCount(1);
        printer_->setDuplex(QPrinter::DuplexNone);
    }
    return *printer_;
}

bool TQuickRep::PrinterSetup(QWidget* parent) {
    QPrintDialog dlg(&Printer(), parent);
    dlg.setWindowTitle(QStringLiteral("プリンタの設定"));
    dlg.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dlg.setMinMax(1, std::max(1, PageCount()));
    platform::UseJapaneseDuplexWords(&dlg);
    // It only keeps the choices; the preview's own button prints.
    if (auto* box = dlg.findChild<QDialogButtonBox*>())
        if (QPushButton* ok = box->button(QDialogButtonBox::Ok)) ok->setText(QStringLiteral("OK"));
    return dlg.exec() == QDialog::Accepted;
}

namespace {

// Why a PDF cannot be written at path, or "" when its folder takes it.
QString PdfFolderProblem(const QString& path) {
    const QFileInfo file(path);
    const QString folder = QDir::toNativeSeparators(file.absolutePath());
    if (!file.absoluteDir().exists())
        return QStringLiteral("出力先のフォルダ「%1」がありません。").arg(folder);
    if (!QFileInfo(file.absolutePath()).isWritable())
        return QStringLiteral("出力先のフォルダ「%1」に書き込む権限がありません。").arg(folder);
    return {};
}

void Say(QString* failure, const QString& why) {
    if (failure) *failure = why;
}

}  // namespace

bool TQuickRep::Print(QPrinter& printer, QString* failure) const {
    Say(failure, {});
    if (pages_.empty()) {
        Say(failure, QStringLiteral("印刷するページがありません。"));
        return false;
    }
    printer.setFullPage(true);
    int from = 1, to = PageCount();
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        from = std::max(1, printer.fromPage());
        to = std::min(PageCount(), printer.toPage() > 0 ? printer.toPage() : PageCount());
    }
    if (from > to) {
        Say(failure, QStringLiteral("指定されたページの範囲に印刷するページがありません。"));
        return false;
    }
    auto paint = [&](QPainter& p, QString& why) {
        const PagePlacement at = PlacePage(PageSizeMm, printer.pageLayout());
        // The paper's own pixels: a page of the paper's size covers them exactly.
        const QRectF paperPx = printer.pageLayout().fullRectPixels(printer.resolution());
        const QSizeF pxPerMm(paperPx.width() / at.PaperMm.width(),
                             paperPx.height() / at.PaperMm.height());
        for (int i = from; i <= to; ++i) {
            if (i > from && !printer.newPage()) {
                why = QStringLiteral("%1 ページ目で印刷が止まりました。").arg(i);
                return false;
            }
            PaintPlaced(p, i - 1, at, pxPerMm);
        }
        return true;
    };
    const bool toFile = platform::PrintsToFile(printer);
    const QString target = printer.outputFileName();
    // A report's PDF holds a patient's data: private, and under its name only
    // once every page is in it and the file is whole.
    if (toFile) {
        if (const QString why = PdfFolderProblem(target); !why.isEmpty()) {
            Say(failure, why);
            return false;
        }
    }
    const platform::PrintOutcome out =
        platform::PrintOut(printer, paint, [tell = OnJobTrouble](const QString& trouble) {
            if (tell) tell(trouble);
        });
    if (out.Following) following_ = out.Following;
    if (out.Out) return true;
    if (!out.Failure.isEmpty())
        Say(failure, out.Failure);
    else if (out.FileError != 0)
        Say(failure, QStringLiteral("PDF ファイル「%1」を保存できませんでした。\n理由: %2")
                         .arg(QDir::toNativeSeparators(target),
                              QString::fromStdString(platform::FileErrorReason(out.FileError))));
    return false;
}

bool TQuickRep::Print(QString* failure) {
    const QPrinter& chosen = Printer();
    const bool toFile = chosen.outputFormat() == QPrinter::PdfFormat;
    // Without a printer system the choice falls back to a PDF file, which has no name yet.
    if (toFile ? chosen.outputFileName().isEmpty() : chosen.printerName().isEmpty()) {
        Say(failure, QStringLiteral("プリンタが選ばれていません。「プリンタの設定」でプリンタか"
                                    "出力する PDF ファイルを選んでください。"));
        return false;
    }
    if (!toFile && !QPrinterInfo::availablePrinterNames().contains(chosen.printerName())) {
        Say(failure, QStringLiteral("プリンタ「%1」が見つかりません。"
                                    "「プリンタの設定」でプリンタを選んでください。")
                         .arg(chosen.printerName()));
        return false;
    }
    // The chosen settings on a printer of this job alone: one that cannot start stays active
    // and refuses every later change of its settings.
    QPrinter job(QPrinter::HighResolution);
    job.setOutputFormat(chosen.outputFormat());
    if (toFile)
        platform::SetPrinterFileName(job, chosen.outputFileName());
    else
        job.setPrinterName(chosen.printerName());
    job.setPageLayout(chosen.pageLayout());
    job.setCopyCount(chosen.copyCount());
    job.setCollateCopies(chosen.collateCopies());
    job.setDuplex(chosen.duplex());
    job.setColorMode(chosen.colorMode());
    job.setPageOrder(chosen.pageOrder());
    job.setPrintRange(chosen.printRange());
    job.setFromTo(chosen.fromPage(), chosen.toPage());
    job.setDocName(chosen.docName());
    return Print(job, failure);
}

bool TQuickRep::ExportPdf(const QString& path) const {
    QPrinter pdf(QPrinter::HighResolution);
    pdf.setOutputFormat(QPrinter::PdfFormat);
    platform::SetPrinterFileName(pdf, path);
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setPageOrientation(QPageLayout::Portrait);
    return Print(pdf);
}

void TQuickRep::Preview() {
    Prepare();
    if (OnPreview) OnPreview();
}

}  // namespace report
