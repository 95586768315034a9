#pragma once
// Game core of the hundred-cell calculation: number ranges, the grid of top
// and side numbers with each column's operator, the answer layouts and the
// drawing of the grid during play and on the result page.
#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

#include "exercises/kit/Randomdraw.h"

class QPainter;

namespace exercises {

struct MasuRange {
    int MinT, MaxT, MinS, MaxS;
};

struct MasuCell {
    int32_t UserAnswer = 0;
    int32_t Answer = 0;
    bool Answered = false;
};

class CCalc100MasuGame {
public:
    using Draw = RandomDraw;

    static constexpr int KindCount = 4;
    static constexpr int LevelMax = 5;
    static constexpr int SpeedMax = 5;
    static constexpr int Columns = 10;
    static constexpr int MaxRows = 10;
    static constexpr int LayoutCount = 12;

    // Kinds, levels and speeds outside their range read as the nearest.
    static MasuRange Range(int kind, int level);
    static QString KindName(int kind);
    static QString OperatorSymbol(int op);  // 0 +, 1 -, 2 x
    static int LimitMs(int speed);
    static QString LimitText(int speed);  // seconds, "%d" or "%3.1lf"
    static QString SpeedCaption(int speed);
    // "[%sﾚﾍﾞﾙ%d, 制限%s秒]": the conditions in the title of a run; the
    // stand-alone trainer writes "レベル" as all its other titles do.
    static QString ConditionText(int kind, int level, int speed,
                                 const QString& levelWord = QStringLiteral("ﾚﾍﾞﾙ"));
    // Added to the correct answer for button 0-2; x has rows of its own.
    static int LayoutEntry(int op, int row, int button);

    // A fresh grid of rows x 10 cells, every cell unanswered.
    void Build(int kind, int level, int rows, const Draw& top, const Draw& side);
    int Count() const { return static_cast<int>(Cells.size()); }
    int RowOf(int k) const { return k / Columns; }
    int ColumnOf(int k) const { return k % Columns; }
    int OperatorOfCell(int k) const { return Operators[ColumnOf(k)]; }
    QString QuestionText(int k) const;
    // Answers cell k; true when right.
    bool AnswerCell(int k, int value);

    // Draws the whole grid; result = the result page's colours.
    void Paint(QPainter& painter, QSize size, const QColor& background, bool result) const;

    int Kind = 1;
    int Rows = 5;
    int Top[Columns] = {};
    int Operators[Columns] = {};
    int Side[MaxRows] = {};
    std::vector<MasuCell> Cells;
    int Current = -1;  // the highlighted cell, -1 none
};

}  // namespace exercises
