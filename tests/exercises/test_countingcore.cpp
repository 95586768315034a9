// Game cores of the counting and arithmetic exercises, without any screen.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <random>
#include <set>

#include "exercises/core/Calc100Masu.h"
#include "exercises/core/CalcDrill.h"
#include "exercises/core/Kazoe100.h"
#include "exercises/core/MaruKazoe.h"

using namespace exercises;

namespace {

std::function<int(int)> Uniform(std::mt19937& rng) {
    return
        [&rng](int n) { return n <= 0 ? 0 : static_cast<int>(rng() % static_cast<unsigned>(n)); };
}

}  // namespace

TEST(MaruKazoeCore, LevelsGiveTheirCountAndSizeAndNeverOverlap) {
    std::mt19937 rng(11);
    for (int level : {1, 5, 10}) {
        const MaruLevel row = CMaruKazoeGame::LevelRow(level);
        for (int round = 0; round < 20; ++round) {
            CMaruKazoeGame g;
            ASSERT_TRUE(g.NewQuestion(level, 924, 558, 100, Uniform(rng), Uniform(rng)));
            EXPECT_GE(g.Number, row.Min);
            EXPECT_LE(g.Number, row.Max);
            ASSERT_EQ(static_cast<int>(g.Squares.size()), g.Number);
            for (size_t i = 0; i < g.Squares.size(); ++i) {
                const QRect& a = g.Squares[i];
                EXPECT_EQ(a.width(), 2 * row.RadiusPercent);
                EXPECT_GE(a.left(), 20);
                EXPECT_GE(a.top(), 20);
                EXPECT_LE(a.left() + a.width(), 924 - 20);
                EXPECT_LE(a.top() + a.height(), 558 - 20);
                for (size_t j = 0; j < i; ++j) EXPECT_FALSE(a.intersects(g.Squares[j])) << level;
            }
        }
    }
    EXPECT_EQ(CMaruKazoeGame::LevelRow(1).Min, 1);
    EXPECT_EQ(CMaruKazoeGame::LevelRow(10).Max, 65);
    EXPECT_EQ(CMaruKazoeGame::Diameter(10, 100), 40);
}

TEST(MaruKazoeCore, ShowTimeAndAnswerText) {
    EXPECT_EQ(CMaruKazoeGame::ShowTimeMs(1, 1), 5000);
    EXPECT_EQ(CMaruKazoeGame::ShowTimeMs(1, 10), 500);
    EXPECT_EQ(CMaruKazoeGame::ShowTimeMs(10, 10), 3200);
    EXPECT_EQ(CMaruKazoeGame::ShowTimeMs(3, 0), 11000);  // a speed 0 from a menu reads as 1
    EXPECT_EQ(CMaruKazoeGame::ParseAnswer(QStringLiteral("07")), 7);
    EXPECT_EQ(CMaruKazoeGame::ParseAnswer(QString()), -1);
    EXPECT_EQ(CMaruKazoeGame::ParseAnswer(QStringLiteral("99999999999")), -1);
}

TEST(MaruKazoeCore, AreaTooSmallAsksForWhatWasPlaced) {
    // Room for one 58-pixel square only: the question never hangs and its
    // answer is what the user saw.
    CMaruKazoeGame g;
    int v = 0;
    auto positions = [&v](int n) { return (v++ * 7) % n; };
    auto counts = [](int n) { return n - 1; };  // 5 circles at level 1
    EXPECT_FALSE(g.NewQuestion(1, 120, 120, 100, positions, counts));
    EXPECT_EQ(g.Number, static_cast<int>(g.Squares.size()));
    EXPECT_LT(g.Number, 5);
}

TEST(Kazoe100Core, PausesIntervalsAndNames) {
    std::vector<int> after;
    for (int k = 1; k <= 100; ++k)
        if (C100KazoeBoard::PausesAfter(1, k)) after.push_back(k);
    EXPECT_EQ(after, (std::vector<int>{10, 20, 30, 40, 50, 60, 70, 80, 90}));
    for (int k = 1; k <= 100; ++k) {
        EXPECT_EQ(C100KazoeBoard::PausesAfter(3, k), k == 50) << k;
        EXPECT_FALSE(C100KazoeBoard::PausesAfter(0, k));
        EXPECT_FALSE(C100KazoeBoard::PausesAfter(4, k));
    }
    EXPECT_EQ(C100KazoeBoard::IntervalMs(1), 2300);
    EXPECT_EQ(C100KazoeBoard::IntervalMs(2), 1500);
    EXPECT_EQ(C100KazoeBoard::IntervalMs(3), 900);
    EXPECT_EQ(C100KazoeBoard::IntervalMs(7), 900);  // out of range reads as the nearest
    EXPECT_EQ(C100KazoeBoard::SpeedName(3), QStringLiteral("速く"));
}

TEST(Kazoe100Core, NumbersFillColumnsFromTheBottomWithHalfCellGaps) {
    C100KazoeBoard b;
    b.Layout(664, 548);
    ASSERT_EQ(b.CellWidth, 58);
    ASSERT_EQ(b.CellHeight, 48);
    EXPECT_EQ(b.CircleSize, 46);
    EXPECT_EQ(b.CircleRect(1).topLeft(), QPoint(10, 10 + 9 * 48 + 24));  // bottom of column 0
    EXPECT_EQ(b.CircleRect(10).topLeft(), QPoint(10, 10));               // top of column 0
    EXPECT_EQ(b.CircleRect(11).topLeft(), QPoint(10 + 58, 10 + 9 * 48 + 24));
    EXPECT_EQ(b.CircleRect(51).left(), 10 + 5 * 58 + 29);  // half a cell after column 5
    EXPECT_EQ(b.CircleRect(5).top() - b.CircleRect(6).top(), 48 + 24);  // rows 4/5 split
    for (int i = 1; i <= 100; ++i) {
        EXPECT_TRUE(QRect(0, 0, 664, 548).contains(b.CircleRect(i)));
        for (int j = 1; j < i; ++j) EXPECT_FALSE(b.CircleRect(i).intersects(b.CircleRect(j)));
    }
}

TEST(CalcDrillCore, OperatorSequencesOfTheKinds) {
    auto ops = [](int kind) {
        std::string s;
        for (int i = 0; i < 10; ++i) s += "+-x/"[CCalcDrill::OperatorOf(kind, i)];
        return s;
    };
    EXPECT_EQ(ops(1), "++++++++++");
    EXPECT_EQ(ops(4), "//////////");
    EXPECT_EQ(ops(5), "+-+-+-+-+-");
    EXPECT_EQ(ops(6), "+-x+-x+-x+");
    EXPECT_EQ(ops(7), "+-x/+-x/+-");
}

TEST(CalcDrillCore, QuestionsStayInTheirRangesAndAnswerThemselves) {
    std::mt19937 rng(3);
    for (int kind = 1; kind <= 7; ++kind) {
        for (int level = 1; level <= 20; ++level) {
            CalcDrawer a{Uniform(rng), [] {}};
            CalcDrawer b{Uniform(rng), [] {}};
            const auto qs = CCalcDrill::Build(kind, level, 100, a, b);
            ASSERT_EQ(qs.size(), 100u);
            for (size_t i = 0; i < qs.size(); ++i) {
                const CalcQuestion& q = qs[i];
                ASSERT_EQ(q.Operator, CCalcDrill::OperatorOf(kind, static_cast<int>(i)));
                const OperandRange r = CCalcDrill::Range(q.Operator, level);
                if (q.Operator == OP_DIV) {
                    // (a x b) ÷ a = b: the divisor from A, the quotient from B.
                    EXPECT_GE(q.Right, r.MinA);
                    EXPECT_LE(q.Right, r.MaxA);
                    EXPECT_GE(q.Answer, r.MinB);
                    EXPECT_LE(q.Answer, r.MaxB);
                    EXPECT_EQ(q.Left, q.Right * q.Answer);
                } else {
                    EXPECT_GE(q.Left, r.MinA);
                    EXPECT_LE(q.Left, r.MaxA);
                    EXPECT_GE(q.Right, r.MinB);
                    EXPECT_LE(q.Right, r.MaxB);
                    const int expect = q.Operator == OP_ADD   ? q.Left + q.Right
                                       : q.Operator == OP_SUB ? q.Left - q.Right
                                                              : q.Left * q.Right;
                    EXPECT_EQ(q.Answer, expect);
                    EXPECT_GE(q.Answer, 0);
                }
                if (kind <= 3 && i > 0) {
                    EXPECT_NE(q.Left, qs[i - 1].Left) << kind << "/" << level;
                }
            }
        }
    }
}

TEST(CalcDrillCore, DrawersClearedWhenTheQuestionIndexReachesTheirRange) {
    // Addition level 1: first numbers 1-5 (5 values), second 1-4 (4 values).
    // The first drawer cycles, so no question is drawn twice and its draws
    // count the questions.
    int questions = 0;
    std::vector<int> firstCleared, secondCleared;
    CalcDrawer a{[&questions](int n) { return questions++ % n; },
                 [&] { firstCleared.push_back(questions); }};
    CalcDrawer b{[](int) { return 0; }, [&] { secondCleared.push_back(questions); }};
    CCalcDrill::Build(1, 1, 10, a, b);
    EXPECT_EQ(questions, 10);
    EXPECT_EQ(firstCleared, std::vector<int>{5});
    EXPECT_EQ(secondCleared, std::vector<int>{4});
}

TEST(CalcDrillCore, SubtractionCanReachZeroAndRepeatsNeverHang) {
    // The bottom of A and the top of B at level 11: 50 - 50.
    CalcDrawer a{[](int) { return 0; }, [] {}};
    CalcDrawer b{[](int n) { return n - 1; }, [] {}};
    const auto qs = CCalcDrill::Build(2, 11, 3, a, b);
    ASSERT_EQ(qs.size(), 3u);
    EXPECT_EQ(qs[0].Left, 50);
    EXPECT_EQ(qs[0].Right, 50);
    EXPECT_EQ(qs[0].Answer, 0);
    EXPECT_EQ(CCalcDrill::Build(1, 1, 0, a, b).size(), 1u);
    EXPECT_EQ(CCalcDrill::Build(1, 1, 500, a, b).size(), 100u);
}

TEST(CalcDrillCore, EveryLayoutShowsTheRightAnswerOnExactlyOneButton) {
    for (int row = 0; row < CCalcDrill::LayoutCount; ++row) {
        int zeros = 0;
        for (int b = 0; b < 3; ++b) zeros += CCalcDrill::LayoutEntry(row, b) == 0;
        EXPECT_EQ(zeros, 1) << row;
        for (int op : {0, 2}) {
            zeros = 0;
            std::set<int> values;
            for (int b = 0; b < 3; ++b) {
                zeros += CCalc100MasuGame::LayoutEntry(op, row, b) == 0;
                values.insert(CCalc100MasuGame::LayoutEntry(op, row, b));
            }
            EXPECT_EQ(zeros, 1) << op << "/" << row;
            EXPECT_EQ(values.size(), 3u);
        }
    }
    EXPECT_EQ(CCalcDrill::RightButton(8), 2);
    EXPECT_EQ(CCalc100MasuGame::LayoutEntry(2, 7, 0), 20);
}

TEST(Calc100MasuCore, GridOperatorsRangesAndAnswers) {
    std::mt19937 rng(9);
    for (int kind = 1; kind <= 4; ++kind) {
        for (int level = 1; level <= 5; ++level) {
            CCalc100MasuGame g;
            g.Build(kind, level, 10, Uniform(rng), Uniform(rng));
            ASSERT_EQ(g.Count(), 100);
            const MasuRange r = CCalc100MasuGame::Range(kind, level);
            for (int c = 0; c < 10; ++c) {
                EXPECT_EQ(g.Operators[c], kind <= 3 ? kind - 1 : c % 3);
                EXPECT_GE(g.Top[c], r.MinT);
                EXPECT_LE(g.Top[c], r.MaxT);
            }
            for (int k = 0; k < g.Count(); ++k) {
                const int t = g.Top[k % 10], s = g.Side[k / 10];
                EXPECT_GE(s, r.MinS);
                EXPECT_LE(s, r.MaxS);
                const int op = g.Operators[k % 10];
                EXPECT_EQ(g.Cells[k].Answer, op == 0 ? t + s : op == 1 ? t - s : t * s);
                EXPECT_GE(g.Cells[k].Answer, 0) << "kind " << kind << " level " << level;
            }
        }
    }
    CCalc100MasuGame g;
    g.Build(
        1, 1, 5, [](int) { return 0; }, [](int) { return 0; });
    EXPECT_EQ(g.Count(), 50);
    EXPECT_EQ(g.QuestionText(0), QStringLiteral("1 ＋ 1 ＝"));
    EXPECT_EQ(CCalc100MasuGame::LimitText(1), QStringLiteral("15"));
    EXPECT_EQ(CCalc100MasuGame::LimitMs(5), 1000);
}

TEST(Calc100MasuCore, CellColoursDuringPlayAndOnTheResult) {
    CCalc100MasuGame g;
    g.Build(
        1, 1, 5, [](int) { return 0; }, [](int) { return 0; });  // every answer 2
    g.AnswerCell(0, 2);                                          // right
    g.AnswerCell(1, 3);                                          // wrong
    g.Current = 2;
    QImage img(562, 562, QImage::Format_RGB32);
    const int cw = 561 / 11, ch = 561 / 11;
    auto at = [&](int col, int row) {
        return img.pixelColor((col + 1) * cw + 3, (row + 1) * ch + 3);
    };
    {
        QPainter p(&img);
        g.Paint(p, img.size(), QColor(0, 0x30, 0), false);
    }
    EXPECT_EQ(at(0, 0), QColor(Qt::black));   // answered: white on black
    EXPECT_EQ(at(2, 0), QColor(Qt::yellow));  // current
    EXPECT_EQ(at(3, 0), QColor(Qt::black));
    EXPECT_EQ(img.pixelColor(cw * 5 + cw / 2, 3), QColor(0, 0, 0x80));  // header row navy
    {
        QPainter p(&img);
        g.Paint(p, img.size(), QColor(0, 0x30, 0), true);
    }
    EXPECT_EQ(at(0, 0), QColor(Qt::yellow));
    EXPECT_EQ(at(1, 0), QColor(Qt::red));
    EXPECT_EQ(at(2, 0), QColor(Qt::black));  // never answered
    EXPECT_EQ(img.pixelColor(cw * 5, ch * 8),
              QColor(0, 0x30, 0));  // 50 cells: rows below stay page colour
}
