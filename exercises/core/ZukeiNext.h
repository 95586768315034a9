#pragma once
// Game core of the next-figure exercise: one generator per group of levels
// makes a row of three figures that change by a fixed rule, the fourth as the
// answer and five different candidates, and draws them.
#include <QColor>
#include <QImage>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class QPainter;

namespace exercises {

class CZukeiNextBase {
public:
    // A random source: value 0 ... n-1 (the screen's).
    using Draw = std::function<int(int n)>;

    static constexpr int LevelMax = 8;
    static constexpr int SlotCount = 5;

    virtual ~CZukeiNextBase() = default;

    // Chooses the direction and the candidates with the class's ranges.
    virtual void NewQuestion(int level) { (void)level; }
    // Frame of the given colour, 8 wide, over the dark green inside.
    void DrawFrame(QPainter& painter, int w, int h, const QColor& colour) const;
    // Question figure k (0, 1, 2) of the row.
    void DrawQuestion(QPainter& painter, int w, int h, const QColor& colour, int k) const;
    void DrawCandidate(QPainter& painter, int w, int h, const QColor& colour, int slot) const;
    virtual void DrawFigure(QPainter& painter, int w, int h, int code) const = 0;
    // The code of question figure k: answer - (3 - k) x direction, wrapped as the figure needs.
    virtual int QuestionCode(int k) const { return AnswerCode - (3 - k) * Direction; }

    void MakeCandidates(int answerLow, int answerHigh, int candidateLow, int candidateHigh);

    QImage RenderQuestion(int size, const QColor& frame, int k) const;
    QImage RenderCandidate(int size, const QColor& frame, int slot) const;

    uint32_t OutlineColour = 0xFF00FF;
    uint32_t FillColour = 0xFFFF00;
    Draw Random;
    int Direction = 1;
    int AnswerCode = 0;
    int AnswerSlot = 0;
    std::array<int, SlotCount> Candidates{};
};

// Levels 1, 2: a number of dots.
class CZukeiNextLevel1_2 : public CZukeiNextBase {
public:
    void NewQuestion(int level) override;
    void DrawFigure(QPainter& painter, int w, int h, int code) const override;
};

// Levels 3, 4: a disc of six sectors with one filled.
class CZukeiNextLevel3_4 : public CZukeiNextBase {
public:
    void NewQuestion(int level) override;
    void DrawFigure(QPainter& painter, int w, int h, int code) const override;
    int QuestionCode(int k) const override;
};

// Levels 5, 6: a ball on a zig-zag track of ten squares.
class CZukeiNextLevel5_6 : public CZukeiNextBase {
public:
    void NewQuestion(int level) override;
    void DrawFigure(QPainter& painter, int w, int h, int code) const override;
};

// Level 7: two arrows turning a quarter turn each step.
class CZukeiNextLevel10 : public CZukeiNextBase {
public:
    void NewQuestion(int level) override;
    void DrawFigure(QPainter& painter, int w, int h, int code) const override;
    int QuestionCode(int k) const override;
};

// Level 8: four shapes moving round a 2 x 2 square.
class CZukeiNextLevel9 : public CZukeiNextBase {
public:
    void NewQuestion(int level) override;
    void DrawFigure(QPainter& painter, int w, int h, int code) const override;
    int QuestionCode(int k) const override;
    // The shapes at places 0-3 for arrangement a (0-5) and turn r (0-3).
    static std::array<int, 4> Arrangement(int a, int r);
};

// The generator of a level (outside 1-8: the nearest level's).
std::unique_ptr<CZukeiNextBase> MakeZukeiNextGenerator(int level);

}  // namespace exercises
