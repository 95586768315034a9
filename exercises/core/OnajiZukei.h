#pragma once
// Game core of the same-figure exercise: a model figure of coloured cells,
// three or five candidates of which one is the model and the others differ
// in a few cells, and the drawing of the figures as discs or grids.
#include <QImage>
#include <QPoint>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class QPainter;

namespace exercises {

struct OnajiLevel {
    int Type;  // 1 disc of sectors and rings, 2 square grid
    int Across;
    int Down;
    int Base;
    int Extra;
    int Differing;
    int Candidates;
};

class COnajiZukeiGame {
public:
    // A random source: value 0 ... n-1.
    using Draw = std::function<int(int n)>;
    // 0 empty, 1 filled, 2 empty in the model but filled here, 3 filled in the model but empty
    // here.
    using Figure = std::array<uint8_t, 48>;

    static constexpr int LevelMax = 20;
    static constexpr int SlotCount = 5;
    static constexpr int SweepFrames = 8;

    enum class Palette { Question, Difference };
    // Frame colours: the model, a candidate, pressed, chosen, the right one, the chosen wrong one.
    enum Style {
        StyleModel = 0,
        StyleCandidate,
        StylePressed,
        StyleChosen,
        StyleRight,
        StyleWrong
    };

    // A level outside 1-20 reads as the nearest one.
    static OnajiLevel LevelRow(int level);
    static uint32_t FrameColour(int style);
    static uint32_t CellColour(Palette palette, int value);
    static constexpr uint32_t OutlineColour = 0xFF00FF;
    // Where the gliding model stands in sweep frame f (1-8).
    static QPoint SweepPosition(QPoint model, QPoint slot, int frame);

    // Sets the level of a run; the previous model stays, so the first
    // question of a run differs from the last of the one before.
    void Begin(int level);
    // random: the screen's random source; cells: the drawer of cells that
    // avoids recent repeats.
    void NewQuestion(const Draw& random, const Draw& cells);

    // The slot a digit key 1-5 chooses, -1 when the key means nothing here.
    int SlotForKey(int digit) const;
    // "１" ... "５" as the slot's number label shows it, empty for an unused slot.
    QString SlotLabel(int slot) const;
    bool InUse(int slot) const { return slot >= FirstSlot && slot < EndSlot; }
    int CellCount() const { return Row.Across * Row.Down; }

    // Draws a figure over a w x h area: frame, dark green inside, cells.
    void PaintFigure(QPainter& painter, int w, int h, const Figure& figure, Palette palette,
                     int style) const;
    QImage RenderFigure(int size, const Figure& figure, Palette palette, int style) const;

    OnajiLevel Row{1, 4, 1, 1, 1, 1, 3};
    int Level = 1;
    int FirstSlot = 1;
    int EndSlot = 4;
    int RightSlot = 1;
    Figure Model{};
    Figure Previous{};
    std::array<Figure, SlotCount> Candidates{};

private:
    std::vector<int> DrawDistinct(const Draw& cells, int count) const;
};

}  // namespace exercises
