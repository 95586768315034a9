/*
 * Makes the question list of the calculation drill and supplies its texts, button layouts and
 * answer parsing. Build picks an operator for each question, looks up the operand ranges of the
 * level, draws two numbers and stores the question together with its answer. Kinds and levels
 * outside their range are read as the nearest one. The ranges keep answers at 0 or above, which
 * lets ParseAnswer use -1 for input that is no answer.
 */
#include "exercises/core/CalcDrill.h"

#include <algorithm>

namespace exercises {

namespace {

// Per level: + A, + B, - A, - B, x/÷ A, x/÷ B.
const int Table[CCalcDrill::LevelMax][12] = {
    {1, 5, 1, 4, 6, 10, 1, 5, 1, 5, 1, 4},
    {5, 10, 5, 9, 10, 15, 1, 6, 4, 8, 1, 4},
    {10, 20, 1, 5, 15, 20, 1, 6, 1, 5, 5, 9},
    {10, 20, 6, 9, 15, 20, 6, 10, 5, 9, 5, 9},
    {10, 20, 10, 20, 16, 20, 10, 15, 6, 10, 6, 10},
    {20, 40, 1, 10, 20, 40, 1, 10, 10, 14, 1, 5},
    {20, 40, 10, 20, 20, 40, 10, 19, 10, 14, 5, 9},
    {20, 40, 20, 40, 30, 40, 15, 25, 14, 18, 2, 6},
    {40, 60, 1, 20, 40, 60, 10, 20, 18, 22, 5, 9},
    {40, 60, 20, 40, 40, 60, 20, 30, 22, 26, 2, 6},
    {40, 60, 40, 60, 50, 60, 30, 50, 22, 26, 5, 9},
    {60, 80, 1, 20, 60, 80, 10, 20, 26, 30, 5, 9},
    {60, 80, 20, 40, 60, 80, 20, 40, 30, 34, 5, 9},
    {60, 80, 40, 60, 70, 80, 30, 50, 1, 5, 10, 15},
    {60, 80, 60, 80, 70, 80, 40, 60, 1, 5, 14, 18},
    {80, 100, 1, 20, 80, 100, 10, 20, 1, 5, 18, 22},
    {80, 100, 20, 40, 80, 100, 20, 40, 5, 9, 10, 14},
    {80, 100, 40, 60, 80, 100, 40, 50, 5, 9, 14, 18},
    {80, 100, 60, 80, 80, 100, 50, 60, 5, 9, 18, 23},
    {80, 100, 80, 100, 90, 100, 60, 80, 11, 16, 11, 16},
};

// Offsets from the right answer for the three buttons. Each row needs its single 0, which
// RightButton looks for.
const int Layouts[CCalcDrill::LayoutCount][3] = {
    {0, 10, 11}, {0, 1, 2},  {0, 10, 1},  {0, 11, 2}, {-1, 0, 1}, {1, 0, 2},
    {1, 0, 10},  {1, 0, -1}, {10, -1, 0}, {11, 2, 0}, {2, 1, 0},  {10, 1, 0},
};

}  // namespace

int CCalcDrill::ClampKind(int kind) { return std::clamp(kind, 1, KindCount); }
int CCalcDrill::ClampLevel(int level) { return std::clamp(level, 1, LevelMax); }

OperandRange CCalcDrill::Range(int op, int level) {
    const int* row = Table[ClampLevel(level) - 1];
    // Picks the group of four numbers for the operator; multiplication and division share the last
    // one. Subtraction at level 3 reads 15 to 20 for A and 1 to 6 for B.
    const int col = op == OP_ADD ? 0 : (op == OP_SUB ? 4 : 8);
    return {row[col], row[col + 1], row[col + 2], row[col + 3]};
}

int CCalcDrill::OperatorOf(int kind, int index) {
    kind = ClampKind(kind);
    if (kind <= 4) return kind - 1;
    // Kinds 5, 6 and 7 take turns through the first 2, 3 and 4 operators. In kind 6, question
    // index 4 gives 4 % 3 = 1, a subtraction.
    return index % (kind - 3);
}

QString CCalcDrill::OperatorSymbol(int op) {
    static const char16_t* const Symbols[4] = {u"＋", u"－", u"×", u"÷"};
    return QString::fromUtf16(Symbols[std::clamp(op, 0, 3)]);
}

QString CCalcDrill::KindName(int kind) {
    static const char16_t* const Names[KindCount] = {
        u"足し算", u"引き算", u"掛け算", u"割り算", u"混合２則", u"混合３則", u"混合４則"};
    return QString::fromUtf16(Names[ClampKind(kind) - 1]);
}

QString CCalcDrill::KindCaption(int kind) {
    static const char16_t* const Captions[KindCount] = {
        u"足し算（＋）", u"引き算（－）",  u"掛け算（×）", u"割り算（÷）",
        u"混合（＋－）", u"混合（＋－×）", u"混合（四則）"};
    return QString::fromUtf16(Captions[ClampKind(kind) - 1]);
}

int CCalcDrill::LayoutEntry(int row, int button) {
    return Layouts[std::clamp(row, 0, LayoutCount - 1)][std::clamp(button, 0, 2)];
}

int CCalcDrill::RightButton(int row) {
    for (int b = 0; b < 3; ++b)
        if (LayoutEntry(row, b) == 0) return b;
    return 0;
}

std::vector<CalcQuestion> CCalcDrill::Build(int kind, int level, int count, CalcDrawer& first,
                                            CalcDrawer& second) {
    // A count of 0 or less still gives one question, so the list is not empty.
    count = std::clamp(count, 1, MaxQuestions);
    std::vector<CalcQuestion> list;
    list.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const int op = OperatorOf(kind, i);
        const OperandRange r = Range(op, level);
        if (r.SizeA() == i) first.Clear();
        if (r.SizeB() == i) second.Clear();
        int a = 0, b = 0;
        for (int attempt = 0;; ++attempt) {
            a = first.Random(r.SizeA()) + r.MinA;
            // Both operands are drawn again on each attempt. The test for i == 0 must stay first,
            // as list.back() on an empty list is undefined, and MaxRedraws keeps the loop from
            // running on.
            b = second.Random(r.SizeB()) + r.MinB;
            // The same left number twice in a row is drawn again.
            if (i == 0 || a != list.back().Left || attempt >= MaxRedraws) break;
        }
        CalcQuestion q;
        q.Operator = op;
        switch (op) {
            case OP_ADD:
                q.Left = a;
                q.Right = b;
                q.Answer = a + b;
                break;
            case OP_SUB:
                q.Left = a;
                q.Right = b;
                // Does not go below 0: at each level the least A is no smaller than the greatest
                // B. Level 11 comes closest, with 50 - 50 = 0.
                q.Answer = a - b;
                break;
            case OP_MUL:
                q.Left = a;
                q.Right = b;
                q.Answer = a * b;
                break;
            default:
                // Division is built backwards from a product, so it leaves no remainder: a = 5 and
                // b = 4 become 20 ÷ 5 with the answer 4. The ranges for A start at 1 or higher, so
                // the divisor is not 0.
                q.Left = a * b;
                q.Right = a;
                q.Answer = b;
                break;
        }
        list.push_back(q);
    }
    return list;
}

QString CCalcDrill::QuestionText(const CalcQuestion& q) {
    return QString::asprintf("%d %s %d ＝ ", q.Left,
                             OperatorSymbol(q.Operator).toUtf8().constData(), q.Right);
}

int CCalcDrill::ParseAnswer(const QString& text) {
    bool ok = false;
    const int v = text.toInt(&ok, 10);
    // Empty text, other characters, negative numbers and values too large for an int all give -1,
    // which matches no right answer; "07" is read as 7.
    return ok && v >= 0 ? v : -1;
}

}  // namespace exercises
