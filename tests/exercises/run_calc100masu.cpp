// The hundred-cell calculation's run, without widgets: a fake view records
// what the pages would show, the test drives the one-shot timer.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QTimer>
#include <vector>

#include "client/content/Random.h"
#include "exercises/core/Calc100Masu.h"
#include "exercises/run/Calc100Masurun.h"

using namespace exercises;
using Phase = kit::CTimedSequencer::Phase;

namespace {

struct FakeView : CCalc100MasuRun::IView {
    void DrawGrid() override { ++draws; }
    void ResetQuestion() override { shown = false; }
    void ShowQuestion(int number, const QString& text, const int values[3]) override {
        shown = true;
        numbers.push_back(number);
        lastText = text;
        for (int i = 0; i < 3; ++i) lastValues[i] = values[i];
    }
    void HideQuestion() override { shown = false; }
    void ShowChoice(int index) override { chosen.push_back(index); }

    int draws = 0;
    bool shown = false;
    std::vector<int> numbers;
    std::vector<int> chosen;
    QString lastText;
    int lastValues[3] = {};
};

class Calc100MasuRun : public ::testing::Test {
protected:
    void SetUp() override {
        // A steady walk through every value, so no draw waits on a repeat.
        client::CRandomGenerator::SetSource([k = 0](int n) mutable { return n > 0 ? k++ % n : 0; });
        run.AttachTimer(&timer);
        run.OnFinished = [this] { ++finished; };
    }
    void TearDown() override { client::CRandomGenerator::SetSource({}); }

    int RightButton() const {
        const int answer = run.Game().Cells[static_cast<size_t>(run.Asked() - 1)].Answer;
        for (int i = 0; i < 3; ++i)
            if (run.Value(i) == answer) return i;
        return -1;
    }

    QTimer timer;
    client::CRandomGenerator random;
    FakeView view;
    CCalc100MasuRun run{&random, &view};
    int finished = 0;
};

}  // namespace

TEST_F(Calc100MasuRun, TimeLimitOfEachSpeed) {
    // Speeds 1-5: 15, 10, 5, 3 and 1 seconds per cell.
    const int limits[] = {15000, 10000, 5000, 3000, 1000};
    for (int speed = 1; speed <= 5; ++speed) {
        run.Begin(1, 1, speed, 1);
        run.Tick();
        run.Tick();
        ASSERT_EQ(run.Phase(), Phase::Asking);
        EXPECT_EQ(timer.interval(), limits[speed - 1]) << speed;
        EXPECT_TRUE(timer.isActive());
    }
}

TEST_F(Calc100MasuRun, TheLeadAndItsBlankJudgeNothing) {
    run.Begin(4, 1, 5, 1);
    EXPECT_EQ(run.Count(), 50);
    EXPECT_EQ(run.Phase(), Phase::Lead);
    EXPECT_EQ(timer.interval(), 250);
    EXPECT_FALSE(run.Answer(0));  // nothing is open yet
    run.Tick();
    EXPECT_EQ(run.Phase(), Phase::Blank);
    EXPECT_EQ(timer.interval(), 250);
    EXPECT_FALSE(view.shown);
    run.Tick();
    EXPECT_EQ(run.Phase(), Phase::Asking);
    EXPECT_EQ(run.Right() + run.Wrong(), 0);
    EXPECT_EQ(run.Asked(), 1);
    EXPECT_EQ(view.numbers, std::vector<int>{1});
    EXPECT_EQ(view.lastText, run.Game().QuestionText(0));
    EXPECT_EQ(run.Game().Current, 0);
}

TEST_F(Calc100MasuRun, RightWrongAndTimedOutCellsOfAFiftyCellRun) {
    run.Begin(1, 2, 5, 1);
    run.Tick();
    run.Tick();
    for (int k = 0; k < 50; ++k) {
        ASSERT_EQ(run.Phase(), Phase::Asking) << k;
        ASSERT_EQ(run.Asked(), k + 1);
        const int right = RightButton();
        ASSERT_GE(right, 0);
        if (k < 30) {
            ASSERT_TRUE(run.Answer(right));
            EXPECT_FALSE(run.Answer(right)) << "a second answer counts nothing";
            EXPECT_EQ(run.Phase(), Phase::Holding);
            EXPECT_EQ(timer.interval(), 250);
            run.Tick();
        } else if (k < 45) {
            ASSERT_TRUE(run.Answer((right + 1) % 3));
            run.Tick();
        } else {
            run.Tick();  // the time limit passes
            EXPECT_EQ(run.Game().Current, k) << "highlighted until the blank is over";
        }
        EXPECT_EQ(run.Phase(), Phase::Blank);
        EXPECT_FALSE(view.shown);
        run.Tick();
    }
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(run.Right(), 30);
    EXPECT_EQ(run.Wrong(), 15);
    EXPECT_EQ(run.Game().Current, -1);
    EXPECT_FALSE(run.Game().Cells[47].Answered);
    EXPECT_TRUE(run.Game().Cells[44].Answered);
    EXPECT_EQ(view.chosen.size(), 45u);
    EXPECT_EQ(run.Phase(), Phase::Idle);
}

TEST_F(Calc100MasuRun, HundredCellsAndAStoppedRunAsksNoMore) {
    run.Begin(2, 1, 3, 2);
    EXPECT_EQ(run.Count(), 100);
    run.Tick();
    run.Tick();
    EXPECT_EQ(timer.interval(), 5000);
    run.Stop();
    EXPECT_FALSE(timer.isActive());
    EXPECT_FALSE(run.Answer(0));
    run.Tick();
    EXPECT_EQ(run.Asked(), 1);
    EXPECT_EQ(finished, 0);

    // A new run starts over.
    run.Begin(2, 1, 3, 1);
    EXPECT_EQ(run.Count(), 50);
    EXPECT_EQ(run.Asked(), 0);
}

// Numbers of neighbouring cells stand apart: in the play grid and the result
// grid, at their sizes on the pages, a number leaves at least a tenth of its
// cell free on either side, for the widest answers of every kind and level.
TEST(Calc100MasuGrid, NumbersOfNeighbouringCellsStandApart) {
    const RandomDraw largest([](int n) { return n - 1; });
    const QSize sizes[2] = {{551, 562}, {661, 562}};
    for (int kind = 1; kind <= 4; ++kind) {
        for (int level = 1; level <= 5; ++level) {
            for (const int rows : {5, 10}) {
                CCalc100MasuGame game;
                game.Build(kind, level, rows, largest, largest);
                for (MasuCell& cell : game.Cells) {
                    cell.Answered = true;
                    cell.UserAnswer = cell.Answer;
                }
                for (const QSize size : sizes) {
                    for (const bool result : {false, true}) {
                        QImage image(size, QImage::Format_RGB32);
                        QPainter painter(&image);
                        game.Paint(painter, size, Qt::darkGreen, result);
                        painter.end();
                        const QString grab = qEnvironmentVariable("SOLVANE_PNG_DIR");
                        if (!grab.isEmpty() && kind == 3 && level == 5 && rows == 10)
                            image.save(grab + QStringLiteral("/calc100masu-grid-%1-%2.png")
                                                  .arg(size.width())
                                                  .arg(result ? "result" : "play"));
                        const int cw = (size.width() - 1) / 11;
                        const int ch = (size.height() - 1) / 11;
                        // The text of an answered cell: white on black in play, black on
                        // yellow in the result.
                        const QColor ground = image.pixelColor(cw + 2, ch + 2);
                        int left = cw, right = -1;
                        for (int c = 0; c < 10; ++c) {
                            for (int r = 0; r < rows; ++r) {
                                const int x0 = (c + 1) * cw, y0 = (r + 1) * ch;
                                for (int y = y0 + 2; y < y0 + ch - 1; ++y)
                                    for (int x = x0 + 2; x < x0 + cw - 1; ++x)
                                        if (image.pixelColor(x, y) != ground) {
                                            left = std::min(left, x - x0);
                                            right = std::max(right, x - x0);
                                        }
                            }
                        }
                        ASSERT_GE(right, 0) << kind << "/" << level;
                        EXPECT_GE(left, cw / 10) << "kind " << kind << " level " << level
                                                 << " rows " << rows << " result " << result;
                        EXPECT_LE(right, cw - cw / 10) << "kind " << kind << " level " << level
                                                       << " rows " << rows << " result " << result;
                    }
                }
            }
        }
    }
}
