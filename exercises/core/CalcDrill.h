#pragma once
// Game core of the arithmetic drills (three choices and typed answer): the
// operand tables, the operator sequence of each kind, question generation and
// the answer layouts of the three buttons.
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

#include "exercises/kit/Randomdraw.h"

namespace exercises {

enum CalcOperator : int32_t { OP_ADD = 0, OP_SUB = 1, OP_MUL = 2, OP_DIV = 3 };

enum CalcState : int32_t { CALC_UNANSWERED = 0, CALC_WRONG = 1, CALC_RIGHT = 2 };

struct CalcQuestion {
    int32_t Operator = OP_ADD;
    int32_t Left = 0;
    int32_t Right = 0;
    int32_t Answer = 0;
    int32_t UserAnswer = 0;
    int32_t State = CALC_UNANSWERED;
};

struct OperandRange {
    int MinA, MaxA, MinB, MaxB;
    int SizeA() const { return MaxA - MinA + 1; }
    int SizeB() const { return MaxB - MinB + 1; }
};

// A drawer as the drills use it: values 0 ... n-1, and forgetting its history.
// The two drawers of a drill: left and right operands.
using CalcDrawer = RandomDraw;

class CCalcDrill {
public:
    static constexpr int KindCount = 7;
    static constexpr int LevelMax = 20;
    static constexpr int MaxQuestions = 100;
    static constexpr int LayoutCount = 12;
    // A draw that keeps repeating the previous left operand is taken after this many.
    static constexpr int MaxRedraws = 100;

    // Kinds and levels outside their range read as the nearest one.
    static int ClampKind(int kind);
    static int ClampLevel(int level);
    static OperandRange Range(int op, int level);
    static int OperatorOf(int kind, int index);
    static QString OperatorSymbol(int op);
    static QString KindName(int kind);
    static QString KindCaption(int kind);
    // Added to the correct answer for button 0, 1 or 2 of a layout row.
    static int LayoutEntry(int row, int button);
    // The button of a row that shows the correct answer.
    static int RightButton(int row);

    // Count questions (clamped to 1-100) of the kind and level.
    static std::vector<CalcQuestion> Build(int kind, int level, int count, CalcDrawer& first,
                                           CalcDrawer& second);
    // The list row's text of a question: "(%2d) " of its number, etc.
    static QString NumberText(int index) { return QString::asprintf("(%2d) ", index + 1); }
    static QString QuestionText(const CalcQuestion& q);
    // A typed answer as a decimal number, -1 when it is none.
    static int ParseAnswer(const QString& text);
};

}  // namespace exercises
