/*
 * Builds, judges and draws the grid of the hundred-cell calculation. Build draws the top and side
 * numbers from the range of the kind and level, gives each column an operator and works out the
 * answers in advance. AnswerCell then records what the user chose, and Paint draws the same cells
 * in play or result colours. Cells lie row by row in one vector, so a cell's index gives its row
 * and column, and Build must run before there is a cell to ask about.
 */
#include "exercises/core/Calc100Masu.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStringList>
#include <algorithm>

#include "platform/Fonts.h"

namespace exercises {

namespace {

// One row per kind, one entry per level: least and greatest top number, then least and greatest
// side number. In the subtraction and mixed rows the least top number is above the greatest side
// number, so no difference falls below 1; keep that when changing a range.
const MasuRange Ranges[CCalc100MasuGame::KindCount][CCalc100MasuGame::LevelMax] = {
    {{1, 5, 1, 4}, {5, 10, 1, 9}, {10, 30, 10, 20}, {30, 80, 20, 49}, {51, 99, 51, 99}},
    {{6, 11, 1, 5}, {10, 15, 1, 6}, {16, 50, 1, 9}, {30, 60, 11, 19}, {61, 99, 21, 50}},
    {{1, 5, 1, 4}, {6, 9, 5, 10}, {10, 16, 1, 5}, {10, 20, 5, 10}, {11, 26, 11, 26}},
    {{5, 9, 1, 4}, {10, 20, 2, 9}, {21, 35, 2, 10}, {25, 40, 11, 24}, {25, 40, 11, 24}},
};

// Offsets from the right answer for the three buttons. Each row holds exactly one 0, the right
// button, and the 0 stands on each button in four of the twelve rows. With an answer of 12, the
// row {1, 0, 10} offers 13, 12 and 22.
const int AddLayouts[CCalc100MasuGame::LayoutCount][3] = {
    {0, 10, 11}, {0, 1, 2},  {0, 10, 1},  {0, 11, 2}, {-1, 0, 1}, {1, 0, 2},
    {1, 0, 10},  {1, 0, -1}, {10, -1, 0}, {11, 2, 0}, {2, 1, 0},  {10, 1, 0},
};

const int MulLayouts[CCalc100MasuGame::LayoutCount][3] = {
    {0, 10, 11}, {0, 1, 20},  {0, 10, 1},  {0, 10, 1}, {10, 0, 1},  {1, 0, 20},
    {1, 0, 10},  {20, 0, 10}, {10, 20, 0}, {10, 1, 0}, {20, 10, 0}, {10, 1, 0},
};

const QColor Navy(0x00, 0x00, 0x80);
const QColor LineColor(0x80, 0x80, 0xFF);  // 0xFF8080 in the forms' BGR notation
const QColor Yellow(0xFF, 0xFF, 0x00);
const QColor Red(0xFF, 0x00, 0x00);

}  // namespace

MasuRange CCalc100MasuGame::Range(int kind, int level) {
    return Ranges[std::clamp(kind, 1, KindCount) - 1][std::clamp(level, 1, LevelMax) - 1];
}

QString CCalc100MasuGame::KindName(int kind) {
    static const char16_t* const Names[KindCount] = {u"足し算", u"引き算", u"掛け算", u"三則混合"};
    return QString::fromUtf16(Names[std::clamp(kind, 1, KindCount) - 1]);
}

QString CCalc100MasuGame::OperatorSymbol(int op) {
    static const char16_t* const Symbols[3] = {u"＋", u"－", u"×"};
    return QString::fromUtf16(Symbols[std::clamp(op, 0, 2)]);
}

int CCalc100MasuGame::LimitMs(int speed) {
    static const int Limits[SpeedMax] = {15000, 10000, 5000, 3000, 1000};
    return Limits[std::clamp(speed, 1, SpeedMax) - 1];
}

QString CCalc100MasuGame::LimitText(int speed) {
    const int ms = LimitMs(speed);
    // Whole seconds are written without a decimal: 15000 gives "15".
    if (ms % 1000 == 0) return QString::asprintf("%d", ms / 1000);
    return QString::asprintf("%3.1lf", ms / 1000.0);
}

QString CCalc100MasuGame::SpeedCaption(int speed) {
    return LimitText(speed) + QStringLiteral("秒");
}

QString CCalc100MasuGame::ConditionText(int kind, int level, int speed, const QString& levelWord) {
    // For kind 1, level 3, speed 2 and the default word this gives [足し算ﾚﾍﾞﾙ3, 制限10秒].
    return QStringLiteral("[%1%2%3, 制限%4秒]")
        .arg(KindName(kind), levelWord)
        .arg(level)
        .arg(LimitText(speed));
}

int CCalc100MasuGame::LayoutEntry(int op, int row, int button) {
    const int r = std::clamp(row, 0, LayoutCount - 1);
    const int b = std::clamp(button, 0, 2);
    return op == 2 ? MulLayouts[r][b] : AddLayouts[r][b];
}

void CCalc100MasuGame::Build(int kind, int level, int rows, const Draw& top, const Draw& side) {
    Kind = std::clamp(kind, 1, KindCount);
    Rows = std::clamp(rows, 1, MaxRows);
    const MasuRange r = Range(Kind, level);
    for (int c = 0; c < Columns; ++c) {
        // Kinds 1 to 3 use one operator throughout. The mixed kind repeats +, -, x across the ten
        // columns, which makes four columns of + and three each of the others.
        Operators[c] = Kind <= 3 ? Kind - 1 : c % 3;
        // The draw gets the number of values in the range and must return 0 up to one less. For 5
        // to 10 it is asked for 6 values, and a draw of 5 becomes 10.
        Top[c] = top(r.MaxT - r.MinT + 1) + r.MinT;
    }
    for (int row = 0; row < MaxRows; ++row)
        Side[row] = row < Rows ? side(r.MaxS - r.MinS + 1) + r.MinS : 0;
    // Has to come before the loop, because Count() is the size of this vector; it also wipes the
    // answers of an earlier grid.
    Cells.assign(static_cast<size_t>(Rows * Columns), MasuCell{});
    for (int k = 0; k < Count(); ++k) {
        // Cell 23 takes Top[3] and Side[2], and in the mixed kind column 3 is an addition.
        const int t = Top[ColumnOf(k)];
        const int s = Side[RowOf(k)];
        switch (OperatorOfCell(k)) {
            case 0:
                Cells[k].Answer = t + s;
                break;
            case 1:
                Cells[k].Answer = t - s;
                break;
            default:
                Cells[k].Answer = t * s;
                break;
        }
    }
    Current = -1;
}

QString CCalc100MasuGame::QuestionText(int k) const {
    if (k < 0 || k >= Count()) return QString();
    return QString::asprintf("%d %s %d ＝", Top[ColumnOf(k)],
                             OperatorSymbol(OperatorOfCell(k)).toUtf8().constData(),
                             Side[RowOf(k)]);
}

bool CCalc100MasuGame::AnswerCell(int k, int value) {
    // False means an index outside the grid as well as a wrong answer. A second answer to the same
    // cell replaces the first.
    if (k < 0 || k >= Count()) return false;
    Cells[k].UserAnswer = value;
    Cells[k].Answered = true;
    return value == Cells[k].Answer;
}

void CCalc100MasuGame::Paint(QPainter& painter, QSize size, const QColor& background,
                             bool result) const {
    // Eleven columns and rows make room for the headers, and the pixel taken off leaves space for
    // the last line: a width of 441 gives cells of 40 and a line at 440.
    const int cw = (size.width() - 1) / 11;
    const int ch = (size.height() - 1) / 11;
    painter.save();
    painter.fillRect(QRect(QPoint(0, 0), size), background);
    if (cw <= 0 || ch <= 0) {
        painter.restore();
        return;
    }
    // Each part of the grid (the top numbers, the side numbers, the cells)
    // takes the largest face up to ch - 2 at which its widest text keeps clear
    // of the lines, so that one wide header does not shrink every number.
    auto fitted = [&](const QStringList& texts) {
        QFont font = platform::MakeFont(QStringLiteral("ＭＳ ゴシック"), 10);
        font.setPixelSize(std::max(1, ch - 2));
        int widest = 0;
        const QFontMetrics fm(font);
        for (const QString& t : texts) widest = std::max(widest, fm.horizontalAdvance(t));
        const int room = cw * 4 / 5;  // a clear gap between neighbours
        // Shrinks in proportion to the widest text. With cells 40 wide and 32 high, the room is 32
        // and the face starts at 30; a text 48 wide brings it down to 30 * 32 / 48 = 20. The lower
        // bound of 1 is there because a font needs a pixel size above 0.
        if (widest > room) font.setPixelSize(std::max(1, (ch - 2) * room / widest));
        return font;
    };
    QStringList heads, sides, answers;
    for (int c = 0; c < Columns; ++c)
        heads << (Kind == 4 ? OperatorSymbol(Operators[c]) : QString()) + QString::number(Top[c]);
    // The corner symbol is drawn in the header font, so it is measured with the top numbers. The
    // mixed kind has no corner symbol and puts the operator before each top number instead.
    if (Kind <= 3) heads << OperatorSymbol(Kind - 1);
    for (int r = 0; r < Rows; ++r) sides << QString::number(Side[r]);
    // Unanswered cells are measured by their right answer, so the numbers do not start large and
    // shrink as the grid fills up.
    for (const MasuCell& cell : Cells)
        answers << QString::number(std::max(cell.Answer, cell.UserAnswer));
    const QFont headFont = fitted(heads), sideFont = fitted(sides), cellFont = fitted(answers);

    auto cellRect = [cw, ch](int col, int row) { return QRect(col * cw, row * ch, cw, ch); };
    // Header row and column.
    painter.fillRect(QRect(0, 0, 11 * cw, ch), Navy);
    painter.fillRect(QRect(0, 0, cw, (Rows + 1) * ch), Navy);
    painter.setPen(Qt::white);
    painter.setFont(headFont);
    if (Kind <= 3) painter.drawText(cellRect(0, 0), Qt::AlignCenter, OperatorSymbol(Kind - 1));
    for (int c = 0; c < Columns; ++c)
        painter.drawText(cellRect(c + 1, 0), Qt::AlignCenter, heads[c]);
    painter.setFont(sideFont);
    for (int r = 0; r < Rows; ++r) painter.drawText(cellRect(0, r + 1), Qt::AlignCenter, sides[r]);
    painter.setFont(cellFont);

    for (int k = 0; k < Count(); ++k) {
        const QRect rc = cellRect(ColumnOf(k) + 1, RowOf(k) + 1);
        const MasuCell& cell = Cells[static_cast<size_t>(k)];
        if (result) {
            // On the result page black means not answered, yellow right and red wrong.
            if (!cell.Answered) {
                painter.fillRect(rc, Qt::black);
                continue;
            }
            const bool right = cell.UserAnswer == cell.Answer;
            painter.fillRect(rc, right ? Yellow : Red);
            painter.setPen(right ? Qt::black : Qt::white);
            painter.drawText(rc, Qt::AlignCenter, QString::number(cell.UserAnswer));
            continue;
        }
        if (cell.Answered) {
            painter.fillRect(rc, Qt::black);
            painter.setPen(Qt::white);
            painter.drawText(rc, Qt::AlignCenter, QString::number(cell.UserAnswer));
        } else if (k == Current) {
            painter.fillRect(rc, Yellow);
        } else {
            painter.fillRect(rc, Qt::black);
        }
    }

    // The lines come last because the cell fills would cover them. They stop below the last used
    // row, so a grid of 5 rows gets 7 horizontal lines.
    painter.setPen(LineColor);
    for (int c = 0; c <= 11; ++c) painter.drawLine(c * cw, 0, c * cw, (Rows + 1) * ch);
    for (int r = 0; r <= Rows + 1; ++r) painter.drawLine(0, r * ch, 11 * cw, r * ch);
    painter.restore();
}

}  // namespace exercises
