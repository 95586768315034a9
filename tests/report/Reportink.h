#pragma once
// What each item of a prepared page puts on paper, found by painting it alone in the order the
// page paints: the pixels of its text, of its lines and pictures, and the ground it covers. A
// page holds when no text's pixels fall on another item's text, line or picture, nothing covers
// part of a text, every text prints inside its band and the page, and no text is cut short by
// its own box.
#include <QImage>
#include <QPainter>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "report/Bandreport.h"

namespace reportink {

// Pixels to a design pixel: fine enough for a 1-pixel rule between two lines of text.
constexpr double kScale = 2.0;
// Fewer touching pixels than this are the soft edges of two neighbours.
constexpr int kTouch = 3;

enum class Ink : uint8_t { None, Text, Line, Picture };

inline bool IsText(const report::TQRItem& i) {
    if (auto* l = dynamic_cast<const report::TQRLabel*>(&i)) return !l->Text.trimmed().isEmpty();
    if (auto* r = dynamic_cast<const report::TQRRichText*>(&i))
        return !r->Lines.join(QString()).trimmed().isEmpty();
    return false;
}

// The item painted alone, its ground left out when it is a text.
inline QImage Alone(const report::TQRItem& item, const QPointF& at, const QSize& size,
                    bool withGround = false) {
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.scale(kScale, kScale);
    p.translate(at);
    std::unique_ptr<report::TQRItem> copy = item.Clone();
    if (auto* l = dynamic_cast<report::TQRLabel*>(copy.get()); l && !withGround)
        l->Background = Qt::transparent;
    copy->Paint(p);
    return img;
}

inline bool Near(QRgb a, const QColor& b) {
    return std::abs(qRed(a) - b.red()) + std::abs(qGreen(a) - b.green()) +
               std::abs(qBlue(a) - b.blue()) <
           40;
}

struct Faults {
    std::vector<std::string> List;
    int Texts = 0;  // texts looked at
    void Add(const std::string& f) {
        if (std::find(List.begin(), List.end(), f) == List.end()) List.push_back(f);
    }
};

// The faults of one prepared page.
inline Faults PageFaults(const report::TQuickRep& rep, int page) {
    Faults out;
    const QSizeF pagePx = rep.PagePx();
    const QSize size = (pagePx * kScale).toSize();
    const int w = size.width(), h = size.height();
    std::vector<int> owner(static_cast<size_t>(w) * h, -1);
    std::vector<Ink> kind(static_cast<size_t>(w) * h, Ink::None);
    std::vector<std::string> names;
    std::vector<int> textInk, textCovered;
    std::vector<std::map<int, int>> coveredBy;  // text -> coverer -> pixels
    const QRectF printable(
        report::MmToPx(rep.MarginLeft), 0,
        pagePx.width() - report::MmToPx(rep.MarginLeft) - report::MmToPx(rep.MarginRight),
        pagePx.height());
    const auto& bands = rep.Pages()[static_cast<size_t>(page)].Bands;
    for (size_t bi = 0; bi < bands.size(); ++bi) {
        const report::PlacedBand& band = bands[bi];
        // A band's frame is a line painted after its items.
        std::vector<const report::TQRItem*> items;
        for (const auto& i : band.Items) items.push_back(i.get());
        std::unique_ptr<report::TQRShape> frame;
        if (band.FrameTop || band.FrameBottom || band.FrameLeft || band.FrameRight) {
            frame = std::make_unique<report::TQRShape>();
            frame->Name = QStringLiteral("(frame)");
        }
        for (size_t k = 0; k <= items.size(); ++k) {
            QImage ink, ground;
            std::string name;
            bool text = false;
            const report::TQRItem* item = k < items.size() ? items[k] : nullptr;
            if (item) {
                name = item->Name.isEmpty() ? std::string("(unnamed)") : item->Name.toStdString();
                text = IsText(*item);
                ink = Alone(*item, band.Rect.topLeft(), size);
                auto* label = dynamic_cast<const report::TQRLabel*>(item);
                if (label && label->Background.alpha() > 0)
                    ground = Alone(*item, band.Rect.topLeft(), size, true);
                // A text that its box cuts short prints less than the same text given room.
                if (auto* r = dynamic_cast<const report::TQRRichText*>(item); r && text) {
                    report::TQRRichText roomy(*r);
                    roomy.Font = r->PrintedFont();
                    roomy.MinFontPx = 0;
                    roomy.StretchBand = true;
                    roomy.Rect.setHeight(0);
                    const QImage whole = Alone(roomy, band.Rect.topLeft(), size);
                    int a = 0, b = 0;
                    for (int y = 0; y < h; ++y) {
                        const QRgb* pa = reinterpret_cast<const QRgb*>(ink.constScanLine(y));
                        const QRgb* pb = reinterpret_cast<const QRgb*>(whole.constScanLine(y));
                        for (int x = 0; x < w; ++x) {
                            a += qAlpha(pa[x]) >= 96;
                            b += qAlpha(pb[x]) >= 96;
                        }
                    }
                    if (b - a >= kTouch) out.Add(name + " is cut short by its box");
                }
            } else if (frame) {
                name = "frame of band " + std::to_string(bi);
                ink = QImage(size, QImage::Format_ARGB32_Premultiplied);
                ink.fill(Qt::transparent);
                QPainter p(&ink);
                p.scale(kScale, kScale);
                p.setPen(QPen(band.FrameColor, 1));
                const QRectF r = band.Rect.adjusted(0.5, 0.5, -0.5, -0.5);
                if (band.FrameTop) p.drawLine(r.topLeft(), r.topRight());
                if (band.FrameBottom) p.drawLine(r.bottomLeft(), r.bottomRight());
                if (band.FrameLeft) p.drawLine(r.topLeft(), r.bottomLeft());
                if (band.FrameRight) p.drawLine(r.topRight(), r.bottomRight());
            } else {
                continue;
            }
            const int id = static_cast<int>(names.size());
            names.push_back(name);
            textInk.push_back(0);
            textCovered.push_back(0);
            coveredBy.emplace_back();
            if (text) ++out.Texts;
            // What kind of mark each of its pixels makes.
            auto shape = dynamic_cast<const report::TQRShape*>(item);
            const bool thin = shape && (std::min(shape->Rect.width(), shape->Rect.height()) <= 4 ||
                                        shape->Kind != report::ShapeKind::Rectangle);
            const bool picture = dynamic_cast<const report::TQRImage*>(item) ||
                                 dynamic_cast<const report::TQRPaintBox*>(item);
            std::map<int, int> over;  // what its text falls on
            int outside = 0;
            const QRectF bandPx(band.Rect.topLeft() * kScale, band.Rect.size() * kScale);
            const QRectF pagePxScaled(printable.topLeft() * kScale, printable.size() * kScale);
            for (int y = 0; y < h; ++y) {
                const QRgb* pi = reinterpret_cast<const QRgb*>(ink.constScanLine(y));
                const QRgb* pg = ground.isNull()
                                     ? nullptr
                                     : reinterpret_cast<const QRgb*>(ground.constScanLine(y));
                for (int x = 0; x < w; ++x) {
                    const bool painted = qAlpha(pi[x]) >= 96;
                    const bool grounded = pg && qAlpha(pg[x]) >= 96;
                    if (!painted && !grounded) continue;
                    Ink mark = Ink::None;
                    if (painted) {
                        const QRgb c = qUnpremultiply(pi[x]);
                        if (text)
                            mark = Ink::Text;
                        else if (!item || thin)
                            mark = Ink::Line;
                        else if (shape)
                            mark = Near(c, shape->Brush) ? Ink::None : Ink::Line;
                        else if (picture)
                            mark = Near(c, Qt::white) ? Ink::None : Ink::Picture;
                    }
                    const size_t at = static_cast<size_t>(y) * w + x;
                    const int was = owner[at];
                    if (mark == Ink::Text) {
                        ++textInk[id];
                        if (was >= 0 && kind[at] != Ink::None && was != id) ++over[was];
                        if (!bandPx.adjusted(-1, -1, 1, 1).contains(QPointF(x, y)) ||
                            !pagePxScaled.contains(QPointF(x, y)))
                            ++outside;
                    } else if (was >= 0 && kind[at] == Ink::Text && was != id) {
                        // Its line, picture or ground over a text painted before.
                        ++textCovered[was];
                        ++coveredBy[was][id];
                    }
                    owner[at] = id;
                    kind[at] = mark;
                }
            }
            for (const auto& [other, n] : over)
                if (n >= kTouch) out.Add(name + " over " + names[other]);
            if (outside >= kTouch) out.Add(name + " leaves its band or the page");
        }
    }
    // A text covered whole is hidden on purpose (an empty panel); covered in part, it is cut.
    for (size_t t = 0; t < names.size(); ++t)
        if (textCovered[t] >= kTouch && textCovered[t] < textInk[t])
            for (const auto& [by, n] : coveredBy[t])
                if (n >= kTouch)
                    out.Add(names[static_cast<size_t>(by)] + " covers part of " + names[t]);
    return out;
}

// Every page's faults, each line naming its page.
inline Faults ReportFaults(const report::TQuickRep& rep) {
    Faults all;
    for (int p = 0; p < rep.PageCount(); ++p) {
        Faults f = PageFaults(rep, p);
        all.Texts += f.Texts;
        for (const std::string& s : f.List)
            all.List.push_back("page " + std::to_string(p + 1) + ": " + s);
    }
    return all;
}

inline std::string Joined(const std::vector<std::string>& faults) {
    std::string out;
    for (const std::string& f : faults) out += "\n  " + f;
    return out;
}

}  // namespace reportink
