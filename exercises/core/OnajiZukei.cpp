/*
 * Builds same-figure questions and paints their figures. Begin picks the level row and the slot
 * range and has to come before NewQuestion, which draws a model, copies it into a random slot and
 * derives the other candidates by adding 2 to each cell that changes. One value thus holds a
 * cell's state in both figures, so PaintFigure can show a candidate as it looks or, with the other
 * palette, where it departs from the model. Previous carries over between questions to stop an
 * immediate repeat.
 */
#include "exercises/core/OnajiZukei.h"

#include <QPainter>
#include <algorithm>
#include <set>

#include "exercises/core/FigurePaint.h"

namespace exercises {

namespace {

// Base and Extra set how many cells the model fills, Base to Base + Extra - 1: level 3 fills 3 to
// 5 of its 8 cells. Across times Down must not exceed the 48 entries of a Figure, which the 16 x 3
// discs use up.
const OnajiLevel Levels[COnajiZukeiGame::LevelMax] = {
    {1, 4, 1, 1, 1, 1, 3},   {1, 6, 1, 1, 1, 1, 3},   {1, 8, 1, 3, 3, 1, 3},
    {2, 3, 3, 4, 2, 1, 3},   {1, 16, 1, 7, 3, 2, 3},  {1, 16, 1, 7, 3, 1, 5},
    {2, 4, 4, 7, 3, 1, 5},   {2, 5, 5, 12, 2, 5, 5},  {1, 16, 2, 15, 3, 5, 5},
    {2, 5, 5, 12, 2, 3, 5},  {1, 16, 2, 15, 3, 3, 5}, {2, 5, 5, 12, 2, 1, 5},
    {1, 16, 2, 15, 3, 1, 5}, {2, 6, 6, 17, 3, 5, 5},  {1, 16, 3, 23, 3, 7, 5},
    {2, 6, 6, 17, 3, 3, 5},  {1, 16, 3, 23, 3, 5, 5}, {2, 6, 6, 17, 3, 1, 5},
    {1, 16, 3, 23, 3, 3, 5}, {1, 16, 3, 23, 3, 1, 5},
};

// A real random source ends every draw quickly; these bounds only keep a
// broken one from hanging the screen.
constexpr int DrawTries = 10000;

// Cells filled in the model: 3 counts as well as 1, because it marks a cell that only the
// candidate leaves empty.
std::set<int> Filled(const COnajiZukeiGame::Figure& f, int cells) {
    std::set<int> s;
    for (int i = 0; i < cells; ++i)
        if (f[static_cast<size_t>(i)] == 1 || f[static_cast<size_t>(i)] == 3) s.insert(i);
    return s;
}

}  // namespace

OnajiLevel COnajiZukeiGame::LevelRow(int level) {
    return Levels[std::clamp(level, 1, LevelMax) - 1];
}

uint32_t COnajiZukeiGame::FrameColour(int style) {
    static const uint32_t colours[6] = {0x003000, 0x003000, 0x00FF00, 0x00FF00, 0x00FFFF, 0x0000FF};
    return colours[std::clamp(style, 0, 5)];
}

uint32_t COnajiZukeiGame::CellColour(Palette palette, int value) {
    // Values 1 and 2 look alike here, as do 0 and 3, so the question does not show which cells
    // were changed.
    static const uint32_t question[4] = {0x000000, 0xFFFF00, 0xFFFF00, 0x000000};
    static const uint32_t difference[4] = {0x000000, 0xFFFF00, 0xFFFFFF, 0x0000FF};
    const int v = std::clamp(value, 0, 3);
    return palette == Palette::Question ? question[v] : difference[v];
}

QPoint COnajiZukeiGame::SweepPosition(QPoint model, QPoint slot, int frame) {
    // Multiplying before dividing lands frame 8 exactly on the slot. From x 100 to x 20, frame 2
    // gives 100 - 80 * 2 / 8 = 80.
    return QPoint(model.x() - (model.x() - slot.x()) * frame / SweepFrames,
                  model.y() - (model.y() - slot.y()) * frame / SweepFrames);
}

void COnajiZukeiGame::Begin(int level) {
    Level = std::clamp(level, 1, LevelMax);
    Row = LevelRow(Level);
    // Three candidates take the middle slots 1 to 3, five take 0 to 4; EndSlot is exclusive.
    FirstSlot = Row.Candidates == 5 ? 0 : 1;
    EndSlot = Row.Candidates == 5 ? 5 : 4;
}

std::vector<int> COnajiZukeiGame::DrawDistinct(const Draw& cells, int count) const {
    const int n = CellCount();
    std::vector<int> out;
    std::vector<bool> used(static_cast<size_t>(n), false);
    int tries = 0;
    while (static_cast<int>(out.size()) < count && static_cast<int>(out.size()) < n) {
        int c = cells(n);
        if (c < 0 || c >= n) c = 0;
        // Only repeated draws count as tries. Once those are used up, a repeat moves on to the
        // next free cell, and there is one because fewer than n are taken here.
        if (used[static_cast<size_t>(c)] && ++tries > DrawTries) {
            while (used[static_cast<size_t>(c)]) c = (c + 1) % n;
        }
        if (used[static_cast<size_t>(c)]) continue;
        used[static_cast<size_t>(c)] = true;
        out.push_back(c);
    }
    return out;
}

void COnajiZukeiGame::NewQuestion(const Draw& random, const Draw& cells) {
    const int n = CellCount();
    for (int round = 0;; ++round) {
        Model.fill(0);
        const int k = Row.Base + random(Row.Extra);
        for (int c : DrawDistinct(cells, k)) Model[static_cast<size_t>(c)] = 1;
        if (Model != Previous) break;
        if (round >= DrawTries) {
            // Move one filled cell to a free one: the model must change.
            for (int i = 0; i < n; ++i) {
                if (Model[static_cast<size_t>(i)] == 1) {
                    Model[static_cast<size_t>(i)] = 0;
                    Model[static_cast<size_t>((i + 1) % n)] = 1;
                    break;
                }
            }
            break;
        }
    }
    Previous = Model;

    RightSlot = FirstSlot + random(Row.Candidates);
    for (Figure& f : Candidates) f.fill(0);
    Candidates[static_cast<size_t>(RightSlot)] = Model;

    const std::set<int> modelSet = Filled(Model, n);
    std::vector<std::set<int>> earlier;
    for (int slot = FirstSlot; slot < EndSlot; ++slot) {
        if (slot == RightSlot) continue;
        Figure f = Model;
        if (Row.Base + Row.Extra == 2) {
            // One filled cell: the candidate's lies elsewhere than the model's
            // and every other candidate's.
            std::set<int> taken = modelSet;
            for (const auto& e : earlier) taken.insert(e.begin(), e.end());
            int c = 0;
            for (int t = 0;; ++t) {
                c = cells(n);
                if (c < 0 || c >= n) c = 0;
                if (!taken.count(c)) break;
                if (t >= DrawTries) {
                    while (taken.count(c)) c = (c + 1) % n;
                    break;
                }
            }
            // Adding 2 turns the model's cell from 1 to 3 and the drawn one from 0 to 2: with the
            // model at cell 2 and c = 0, f[2] becomes 3 and f[0] becomes 2.
            for (int m : modelSet) f[static_cast<size_t>(m)] += 2;
            f[static_cast<size_t>(c)] += 2;
            earlier.push_back({c});
        } else {
            std::set<int> diff;
            for (int t = 0;; ++t) {
                const std::vector<int> drawn = DrawDistinct(cells, Row.Differing);
                diff = std::set<int>(drawn.begin(), drawn.end());
                // A difference equal to the model's filled cells would leave the candidate empty,
                // and one used before would make two candidates alike.
                const bool repeats = diff == modelSet || std::find(earlier.begin(), earlier.end(),
                                                                   diff) != earlier.end();
                if (!repeats || t >= DrawTries) break;
            }
            // The set holds each cell once, so the values stay within 0 to 3.
            for (int c : diff) f[static_cast<size_t>(c)] += 2;
            earlier.push_back(diff);
        }
        Candidates[static_cast<size_t>(slot)] = f;
    }
}

int COnajiZukeiGame::SlotForKey(int digit) const {
    if (digit < 1 || digit > Row.Candidates) return -1;
    // Keys count from the first slot in use: key 1 gives slot 1 with three candidates and slot 0
    // with five.
    return FirstSlot + digit - 1;
}

QString COnajiZukeiGame::SlotLabel(int slot) const {
    if (!InUse(slot)) return QString();
    return QString(QChar(0xFF10 + slot - FirstSlot + 1));
}

void COnajiZukeiGame::PaintFigure(QPainter& painter, int w, int h, const Figure& figure,
                                  Palette palette, int style) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, Row.Type == 1);
    DrawFigureFrame(painter, w, h, Bgr(FrameColour(style)));
    painter.setPen(QPen(Bgr(OutlineColour), 1));
    const int across = Row.Across;
    if (Row.Type == 2) {
        const int m = w / 8;
        const int c = (w - 2 * m) / across;
        for (int r = 0; r < Row.Down; ++r) {
            for (int k = 0; k < across; ++k) {
                painter.setBrush(
                    Bgr(CellColour(palette, figure[static_cast<size_t>(r * across + k)])));
                painter.drawRect(m + k * c, m + r * c, c, c);
            }
        }
    } else {
        const QPoint centre(w / 2, h / 2);
        const int R = (w * 7 / 8) / 2;
        const int d = w / 8;
        for (int r = 0; r < Row.Down; ++r) {
            // Rings go from the outside in, since each smaller pie covers the middle of the one
            // before. Width 160 gives radii 70, 50 and 30.
            const int half = R - r * d;
            const QRect box(centre.x() - half, centre.y() - half, 2 * half, 2 * half);
            for (int k = 0; k < across; ++k) {
                painter.setBrush(
                    Bgr(CellColour(palette, figure[static_cast<size_t>(r * across + k)])));
                DrawPieByEndPoints(painter, box, FarPoint(centre, 360.0 * k / across),
                                   FarPoint(centre, 360.0 * (k + 1) / across));
            }
        }
    }
    painter.restore();
}

QImage COnajiZukeiGame::RenderFigure(int size, const Figure& figure, Palette palette,
                                     int style) const {
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it needs a fill before painting.
    img.fill(Qt::black);
    QPainter p(&img);
    PaintFigure(p, size, size, figure, palette, style);
    return img;
}

}  // namespace exercises
