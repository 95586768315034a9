/*
 * Sets up a board of symbols and one question on it. Layout fixes the level, cell count and cell
 * size; NewQuestion then reads these to draw the symbols into drawn_ and spread them over tags_,
 * which the header's queries compare. Layout must therefore run before NewQuestion when the level
 * changes.
 */
#include "exercises/core/ZukeiPos.h"

#include <algorithm>

namespace exercises {

namespace {

const char16_t* const Symbols[CZukeiPosGame::LevelMax + 1] = {
    u"",   u"☆",  u"△",  u"◎", u"◇", u"□", u"○", u"※", u"＃",
    u"〒", u"％", u"￥", u"♪", u"≡", u"∑", u"Ω", u"▽",
};

// A broken random source must not hang the screen.
constexpr int DrawTries = 10000;

}  // namespace

QString CZukeiPosGame::Symbol(int index) {
    if (index < 0 || index > LevelMax) return QString();
    return QString::fromUtf16(Symbols[index]);
}

int CZukeiPosGame::ClampLevel(int level) { return std::clamp(level, 1, LevelMax); }

int CZukeiPosGame::ClampSpeed(int speed) { return std::clamp(speed, 1, SpeedMax); }

// Integer milliseconds: level 1 at speed 1 gives 6500 / 5 = 1300, level 16 at speed 6 gives 44000
// / 10 = 4400.
int CZukeiPosGame::DisplayMs(int level, int speed) {
    return (2500 * ClampLevel(level) + 4000) / (ClampSpeed(speed) + 4);
}

void CZukeiPosGame::Layout(int level, int boardWidth) {
    level_ = ClampLevel(level);
    cells_ = Cells(level_);
    columns_ = Columns(level_);
    cellSize_ = std::max(1, boardWidth / columns_);
}

QRect CZukeiPosGame::CellRect(int cell) const {
    if (cell < 0 || cell >= MaxCells) return QRect();
    return QRect((cell % columns_) * (cellSize_ + 2) + 2, (cell / columns_) * (cellSize_ + 2) + 2,
                 cellSize_, cellSize_);
}

void CZukeiPosGame::NewQuestion(const Draw& random) {
    tags_.fill(0);
    drawn_.clear();
    auto draw = [&random](int n) { return std::clamp(random ? random(n) : 0, 0, n - 1); };
    for (int i = 0; i < level_; ++i) {
        int symbol = draw(cells_) + 1;
        // After DrawTries repeats it steps to the next symbol, wrapping from cells_ to 1. This
        // ends because a level never has more symbols than cells: up to 9 in 9, up to 16 in 16.
        for (int t = 0; std::find(drawn_.begin(), drawn_.end(), symbol) != drawn_.end(); ++t)
            symbol = t < DrawTries ? draw(cells_) + 1 : symbol % cells_ + 1;
        drawn_.push_back(symbol);
    }
    for (int symbol : drawn_) {
        int cell = draw(cells_);
        for (int t = 0; tags_[static_cast<size_t>(cell)] != 0; ++t)
            cell = t < DrawTries ? draw(cells_) : (cell + 1) % cells_;
        tags_[static_cast<size_t>(cell)] = symbol;
    }
}

}  // namespace exercises
