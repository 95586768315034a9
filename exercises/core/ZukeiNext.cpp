/*
 * Generates and draws "what comes next" questions in which every figure is a single integer code.
 * MakeZukeiNextGenerator picks the class for a level; its NewQuestion sets Direction and has
 * MakeCandidates draw the answer and the wrong candidates. The series is not stored: QuestionCode
 * works back from AnswerCode, so NewQuestion has to run before anything is drawn. The base class
 * paints the frame first and then passes the code to the level's DrawFigure.
 */
#include "exercises/core/ZukeiNext.h"

#include <QPainter>
#include <algorithm>

#include "exercises/core/FigurePaint.h"

namespace exercises {

namespace {

// Remainder that is never negative for m above 0, as stepping back past code 0 requires: Mod(-1,
// 6) is 5, where -1 % 6 is -1.
int Mod(int v, int m) { return ((v % m) + m) % m; }

// A broken random source must not hang the screen.
constexpr int DrawTries = 10000;

// Each row holds one arrangement in its four quarter turns, clockwise from entry to entry.
// Positions run top left, top right, bottom left, bottom right, so {0, 1, 2, 3} becomes {2, 0, 3,
// 1}. The 24 entries are all different; a repeated one would let two codes draw the same picture.
const std::array<int, 4> Arrangements[6][4] = {
    {{{0, 1, 2, 3}}, {{2, 0, 3, 1}}, {{3, 2, 1, 0}}, {{1, 3, 0, 2}}},
    {{{0, 1, 3, 2}}, {{3, 0, 2, 1}}, {{2, 3, 1, 0}}, {{1, 2, 0, 3}}},
    {{{0, 2, 1, 3}}, {{1, 0, 3, 2}}, {{3, 1, 2, 0}}, {{2, 3, 0, 1}}},
    {{{0, 2, 3, 1}}, {{3, 0, 1, 2}}, {{1, 3, 2, 0}}, {{2, 1, 0, 3}}},
    {{{0, 3, 1, 2}}, {{1, 0, 2, 3}}, {{2, 1, 3, 0}}, {{3, 2, 0, 1}}},
    {{{0, 3, 2, 1}}, {{2, 0, 1, 3}}, {{1, 2, 3, 0}}, {{3, 1, 0, 2}}},
};

QImage Canvas(int size) {
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::black);
    return img;
}

}  // namespace

void CZukeiNextBase::DrawFrame(QPainter& painter, int w, int h, const QColor& colour) const {
    DrawFigureFrame(painter, w, h, colour);
}

void CZukeiNextBase::DrawQuestion(QPainter& painter, int w, int h, const QColor& colour,
                                  int k) const {
    DrawFrame(painter, w, h, colour);
    DrawFigure(painter, w, h, QuestionCode(k));
}

void CZukeiNextBase::DrawCandidate(QPainter& painter, int w, int h, const QColor& colour,
                                   int slot) const {
    DrawFrame(painter, w, h, colour);
    DrawFigure(painter, w, h, Candidates[static_cast<size_t>(std::clamp(slot, 0, SlotCount - 1))]);
}

// Draws the answer first and then fills the other slots with codes that differ from it and from
// each other. The bounds are inclusive. The candidate range has to contain the answer range and at
// least SlotCount codes, or the search for a free code could not end.
void CZukeiNextBase::MakeCandidates(int answerLow, int answerHigh, int candidateLow,
                                    int candidateHigh) {
    auto draw = [this](int n) {
        // With no random source each draw is 0, which gives the lowest answer in slot 0.
        const int v = Random ? Random(n) : 0;
        return std::clamp(v, 0, n - 1);
    };
    AnswerCode = answerLow + draw(answerHigh - answerLow + 1);
    AnswerSlot = draw(SlotCount);
    Candidates[static_cast<size_t>(AnswerSlot)] = AnswerCode;
    const int span = candidateHigh - candidateLow + 1;
    for (int slot = 0; slot < SlotCount; ++slot) {
        if (slot == AnswerSlot) continue;
        auto taken = [&](int code) {
            if (code == AnswerCode) return true;
            // Later slots still hold codes of the previous question, so only the slots before this
            // one are compared.
            for (int before = 0; before < slot; ++before)
                if (before != AnswerSlot && Candidates[static_cast<size_t>(before)] == code)
                    return true;
            return false;
        };
        int code = candidateLow + draw(span);
        for (int t = 0; taken(code); ++t) {
            // After the random tries the code moves up by one and wraps, which reaches every code
            // of the range: with low 1 and span 10, code 10 is followed by 1.
            code = t < DrawTries ? candidateLow + draw(span)
                                 : candidateLow + Mod(code - candidateLow + 1, span);
        }
        Candidates[static_cast<size_t>(slot)] = code;
    }
}

QImage CZukeiNextBase::RenderQuestion(int size, const QColor& frame, int k) const {
    QImage img = Canvas(size);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    DrawQuestion(p, size, size, frame, k);
    return img;
}

QImage CZukeiNextBase::RenderCandidate(int size, const QColor& frame, int slot) const {
    QImage img = Canvas(size);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    DrawCandidate(p, size, size, frame, slot);
    return img;
}

// --- levels 1, 2 -------------------------------------------------------------

void CZukeiNextLevel1_2::NewQuestion(int level) {
    if (level == 2) {
        Direction = -1;
        // Answers 1 to 7 leave three codes above them within 1 to 10, and answers 4 to 10 in the
        // other branch leave three below. Widening either range takes away that room for the
        // earlier figures of the series.
        MakeCandidates(1, 7, 1, 10);
    } else {
        Direction = 1;
        MakeCandidates(4, 10, 1, 10);
    }
}

void CZukeiNextLevel1_2::DrawFigure(QPainter& painter, int w, int h, int code) const {
    painter.save();
    painter.setPen(Bgr(OutlineColour));
    painter.setBrush(Bgr(FillColour));
    // Clearing the lowest bit makes the cell size even, so that s / 2 is exact.
    const int s = (w / 6) & ~1;
    const int t = h / 3;
    for (int i = 0; i < code; ++i) {
        const int x = (i % 5) * s + s / 2 + 4;
        // Rows of five fill from the bottom up. At 120 x 120, s is 20 and t is 40, so the first
        // circle has its top at 70 and the sixth, in the row above, at 30.
        const int y = 2 * t - (i / 5) * t - s / 2;
        painter.drawEllipse(QRect(x, y, s - 4, s - 4));
    }
    painter.restore();
}

// --- levels 3, 4 -------------------------------------------------------------

void CZukeiNextLevel3_4::NewQuestion(int level) {
    Direction = level == 4 ? -1 : 1;
    MakeCandidates(0, 5, 0, 5);
}

int CZukeiNextLevel3_4::QuestionCode(int k) const {
    // k = 3 would be the answer itself, and each smaller k lies one more step back. Answer 1 with
    // Direction 1 gives 4, 5, 0 for k = 0, 1, 2.
    return Mod(AnswerCode - (3 - k) * Direction, 6);
}

void CZukeiNextLevel3_4::DrawFigure(QPainter& painter, int w, int h, int code) const {
    painter.save();
    painter.setPen(Bgr(OutlineColour));
    const QPoint centre(w / 2, h / 2);
    const int R = 7 * w / 16;
    const QRect box(centre.x() - R, centre.y() - R, 2 * R, 2 * R);
    for (int i = 0; i < 6; ++i) {
        // The code is the index of the one filled sector; the other five are still drawn, in
        // black, so that the whole disc shows.
        painter.setBrush(i == code ? Bgr(FillColour) : QColor(Qt::black));
        DrawPieByEndPoints(painter, box, FarPoint(centre, i * 60.0),
                           FarPoint(centre, (i + 1) * 60.0));
    }
    painter.restore();
}

// --- levels 5, 6 -------------------------------------------------------------

void CZukeiNextLevel5_6::NewQuestion(int level) {
    if (level == 6) {
        Direction = -1;
        MakeCandidates(1, 7, 1, 10);
    } else {
        Direction = 1;
        MakeCandidates(4, 10, 1, 10);
    }
}

void CZukeiNextLevel5_6::DrawFigure(QPainter& painter, int w, int h, int code) const {
    painter.save();
    painter.setPen(Bgr(OutlineColour));
    const int s = (w / 6) & ~1;
    // Ten squares at half-square steps span 11 * s / 2, and this centres them. Width 120 gives s =
    // 20, a span of 110 and a left margin of 5.
    const int x0 = (2 * w - 11 * s) / 4;
    const int y0 = (h - 2 * s) / 2;
    for (int i = 0; i < 10; ++i) {
        const int x = i * s / 2 + x0;
        // Even squares form the upper row and odd ones the lower, which makes the path a zigzag.
        const int y = (i % 2) * s + y0;
        painter.setBrush(Qt::black);
        painter.drawRect(x, y, s + 1, s + 1);
        // Codes start at 1 and squares at 0, so code 3 fills the third square.
        if (i == code - 1) {
            painter.setBrush(Bgr(FillColour));
            painter.drawEllipse(QRect(x + 3, y + 3, s - 5, s - 5));
        }
    }
    painter.restore();
}

// --- level 7: two arrows -------------------------------------------------------

void CZukeiNextLevel10::NewQuestion(int level) {
    (void)level;
    Direction = (Random ? Random(2) : 0) == 0 ? 1 : -1;
    MakeCandidates(0, 15, 0, 15);
}

int CZukeiNextLevel10::QuestionCode(int k) const {
    const int steps = (3 - k) * Direction;
    // The code packs two directions, one in code / 4 and one in code % 4, and both turn by the
    // same number of steps. Answer 6 is the pair (1, 2); with Direction 1 the figures before it
    // are 11, 12 and 1, that is (2, 3), (3, 0) and (0, 1).
    return Mod(AnswerCode / 4 - steps, 4) * 4 + Mod(AnswerCode % 4 - steps, 4);
}

void CZukeiNextLevel10::DrawFigure(QPainter& painter, int w, int h, int code) const {
    painter.save();
    const QColor fill = Bgr(FillColour);
    painter.setPen(QPen(fill, 2, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(fill);
    const int cw = w / 3;
    const int ch = h / 3;
    const int m = cw / 4;
    const int my = ch / 4;
    // Tail and head in half cells, and the two strokes of the head, per direction (up, right, down,
    // left).
    static const int shaft[4][4] = {{1, 2, 1, 0}, {0, 1, 2, 1}, {1, 0, 1, 2}, {2, 1, 0, 1}};
    static const int barbs[4][4] = {{-1, 1, 1, 1}, {-1, -1, -1, 1}, {-1, -1, 1, -1}, {1, -1, 1, 1}};
    for (int i = 0; i < 2; ++i) {
        // The low part of the code steers the upper left arrow, the high part the lower right one.
        const int dir = i == 0 ? Mod(code, 4) : Mod(code / 4, 4);
        const int ox = (2 * m + cw) * i + m;
        const int oy = (2 * my + ch) * i + m;
        // At width and height 120, cw is 40 and m is 10, so an upward arrow in the first place
        // runs from (30, 50) to (30, 10).
        const QPoint tail(ox + shaft[dir][0] * cw / 2, oy + shaft[dir][1] * ch / 2);
        const QPoint head(ox + shaft[dir][2] * cw / 2, oy + shaft[dir][3] * ch / 2);
        painter.drawLine(tail, head);
        painter.drawLine(head + QPoint(10 * barbs[dir][0], 10 * barbs[dir][1]), head);
        painter.drawLine(head + QPoint(10 * barbs[dir][2], 10 * barbs[dir][3]), head);
        // Without a brush the circle at the middle of the shaft stays open and does not hide the
        // line.
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse((tail + head) / 2, 8, 8);
        painter.setBrush(fill);
    }
    painter.restore();
}

// --- level 8: four shapes round a square -------------------------------------

std::array<int, 4> CZukeiNextLevel9::Arrangement(int a, int r) {
    return Arrangements[std::clamp(a, 0, 5)][Mod(r, 4)];
}

void CZukeiNextLevel9::NewQuestion(int level) {
    (void)level;
    Direction = (Random ? Random(2) : 0) == 0 ? 1 : -1;
    MakeCandidates(0, 23, 0, 23);
}

int CZukeiNextLevel9::QuestionCode(int k) const {
    // The arrangement, code / 4, stays fixed through the series and only the quarter turn changes.
    // Answer 5 with Direction 1 is preceded by 6, 7 and 4.
    return (AnswerCode / 4) * 4 + Mod(AnswerCode % 4 - (3 - k) * Direction, 4);
}

void CZukeiNextLevel9::DrawFigure(QPainter& painter, int w, int h, int code) const {
    painter.save();
    painter.setPen(Bgr(OutlineColour));
    const int s = 2 * w / 5;
    // Two cells and three equal gaps fill the width: 150 gives s = 60 and gaps of 10.
    const int gx = (w - 2 * s) / 3;
    const int gy = (h - 2 * s) / 3;
    const auto shapes = Arrangement(code / 4, code % 4);
    for (int q = 0; q < 4; ++q) {
        const int x = (q % 2) * (gx + s) + gx;
        const int y = (q / 2) * (gy + s) + gy;
        // The four shapes have to stay distinguishable, or different codes would look alike: a
        // large black circle, a narrow black ellipse, a small filled circle and a filled square.
        switch (shapes[static_cast<size_t>(q)]) {
            case 0:
                painter.setBrush(Qt::black);
                painter.drawEllipse(QRect(x, y, s, s));
                break;
            case 1:
                painter.setBrush(Qt::black);
                painter.drawEllipse(QRect(x + s / 6, y, 5 * s / 6 - s / 6, s));
                break;
            case 2:
                painter.setBrush(Bgr(FillColour));
                painter.drawEllipse(
                    QRect(x + s / 4, y + s / 4, 3 * s / 4 - s / 4, 3 * s / 4 - s / 4));
                break;
            default:
                painter.setBrush(Bgr(FillColour));
                painter.drawRect(QRect(x + s / 6, y + s / 6, 5 * s / 6 - s / 6, 5 * s / 6 - s / 6));
                break;
        }
    }
    painter.restore();
}

// Class numbers do not follow the levels: level 7 gets CZukeiNextLevel10 and the levels after it
// CZukeiNextLevel9. The generator does not remember the level, so NewQuestion has to be given it
// again; in the paired classes it decides the direction.
std::unique_ptr<CZukeiNextBase> MakeZukeiNextGenerator(int level) {
    switch (std::clamp(level, 1, CZukeiNextBase::LevelMax)) {
        case 1:
        case 2:
            return std::make_unique<CZukeiNextLevel1_2>();
        case 3:
        case 4:
            return std::make_unique<CZukeiNextLevel3_4>();
        case 5:
        case 6:
            return std::make_unique<CZukeiNextLevel5_6>();
        case 7:
            return std::make_unique<CZukeiNextLevel10>();
        default:
            return std::make_unique<CZukeiNextLevel9>();
    }
}

}  // namespace exercises
