#pragma once
// Game core of the symbol-position exercise: a square board, the symbols a
// level places on it, how long they stay and which cell holds the one asked for.
#include <QRect>
#include <QString>
#include <array>
#include <functional>
#include <vector>

namespace exercises {

class CZukeiPosGame {
public:
    // A random source: value 0 ... n-1.
    using Draw = std::function<int(int n)>;

    static constexpr int LevelMax = 16;
    static constexpr int SpeedMax = 6;
    static constexpr int MaxCells = 16;
    static constexpr int DesignBoardWidth = 480;
    static constexpr int VerdictMs = 2000;

    // Symbol 1-16; 0 (and anything else) is the empty text.
    static QString Symbol(int index);
    // Level and speed outside their ranges read as the nearest valid ones.
    static int ClampLevel(int level);
    static int ClampSpeed(int speed);
    static int Cells(int level) { return ClampLevel(level) > 9 ? 16 : 9; }
    static int Columns(int level) { return ClampLevel(level) > 9 ? 4 : 3; }
    // How long the symbols stay on the board.
    static int DisplayMs(int level, int speed);

    // Lays the board out for a level from the board's design width at the
    // current scale, so repeated runs never let it grow.
    void Layout(int level, int boardWidth);
    // Draws Level different symbols and puts each in an empty cell.
    void NewQuestion(const Draw& random);
    // The symbol placed in cell i (0 = empty).
    int Tag(int cell) const {
        return cell >= 0 && cell < MaxCells ? tags_[static_cast<size_t>(cell)] : 0;
    }
    int Asked() const { return drawn_.empty() ? 0 : drawn_.front(); }
    bool IsRight(int cell) const { return Asked() != 0 && Tag(cell) == Asked(); }

    int Level() const { return level_; }
    int CellCount() const { return cells_; }
    int ColumnCount() const { return columns_; }
    int CellSize() const { return cellSize_; }
    QRect CellRect(int cell) const;
    bool CellVisible(int cell) const { return cell >= 0 && cell < cells_; }
    int BoardSize() const { return (cellSize_ + 2) * columns_ + 2; }
    const std::vector<int>& Drawn() const { return drawn_; }

private:
    int level_ = 1;
    int cells_ = 9;
    int columns_ = 3;
    int cellSize_ = 160;
    std::array<int, MaxCells> tags_{};
    std::vector<int> drawn_;
};

}  // namespace exercises
