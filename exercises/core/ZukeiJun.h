#pragma once
// Game core of the appearance-order exercise: circles shown one after another
// in the cells of a 3 x 3 board, the timing of the presentation, the answers
// touched in order and their verdict, and the drawing of the board.
#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <array>
#include <functional>

class QPainter;

namespace exercises {

class CZukeiJunGame {
public:
    // A random source: value 0 ... n-1; the screen's drawer avoids the last three cells.
    using Draw = std::function<int(int n)>;

    static constexpr int LevelMax = 10;
    static constexpr int SpeedMax = 10;
    static constexpr int Cells = 9;
    static constexpr int StartMs = 500;
    static constexpr int RightMs = 1000;
    static constexpr int WrongMs = 2500;

    enum class Event { None, ShowCircle, HideCircle, AnswersStart, QuestionOver };
    struct Outcome {
        Event Happened = Event::None;
        int Cell = -1;    // where the circle is shown
        int DelayMs = 0;  // 0: no timer
    };

    static int ClampLevel(int level) {
        return level < 1 ? 1 : (level > LevelMax ? LevelMax : level);
    }
    static int ClampSpeed(int speed) {
        return speed < 1 ? 1 : (speed > SpeedMax ? SpeedMax : speed);
    }
    static int ShowMs(int speed) { return 1500 / ClampSpeed(speed); }
    static int GapMs(int speed) { return 600 / ClampSpeed(speed); }

    // Cell geometry over a board of the given size.
    static int CellAt(QSize board, QPoint p);  // -1 outside the 3 x 3 cells
    static QRect CellRect(QSize board, int cell);
    static QRect CircleRect(QSize board, int cell);

    void NewQuestion(int level, int speed);
    // One timer step of the presentation (or, after the verdict, the end).
    Outcome Step(const Draw& cells);
    // Forgets the answers given so far.
    void ClearAnswers() { answered_ = 0; }
    // Records a touched cell; true when it completes the answers (then judged).
    bool AddAnswer(int cell);
    // Every position matches; sets the wait after the verdict.
    bool AllRight() const;
    bool Matches(int position) const;
    int VerdictDelayMs() const { return AllRight() ? RightMs : WrongMs; }

    int Phase() const { return phase_; }
    int Level() const { return level_; }
    int Shown() const { return shown_; }
    int Answered() const { return answered_; }
    bool TakingAnswers() const { return taking_; }
    int Order(int i) const { return i >= 0 && i < LevelMax ? order_[static_cast<size_t>(i)] : -1; }
    int Answer(int i) const {
        return i >= 0 && i < LevelMax ? answers_[static_cast<size_t>(i)] : -1;
    }

private:
    int level_ = 1;
    int speed_ = 1;
    int phase_ = 0;  // 0 start, 1 show next, 2 hide, 3 verdict shown
    int shown_ = 0;
    int answered_ = 0;
    bool taking_ = false;
    std::array<int, LevelMax> order_{};
    std::array<int, LevelMax> answers_{};
};

// The board: background, nine black cells with white lines, and the cell
// numbers 1-9 while answers are taken.
void PaintZukeiJunBoard(QPainter& painter, QSize board, const QColor& background, bool numbers);
// Our circle pictures: the presentation's and the mark of a pressed cell.
QImage MakeZukeiJunCircle(int size = 160);
QImage MakeZukeiJunPressMark(int size = 160);

}  // namespace exercises
