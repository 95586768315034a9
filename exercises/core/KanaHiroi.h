#pragma once
// Game core of the kana-picking exercise: the four kana rows, the text with
// one mark byte per character (bit 0 a target, bit 1 touched), the pages of
// 8 columns of 7 characters written vertically from right to left, the cell
// under a touch, the counts and the drawing of a page and of the result.
#include <QColor>
#include <QSize>
#include <QString>
#include <cstdint>
#include <vector>

class QPainter;

namespace exercises {

class CKanaHiroiGame {
public:
    static constexpr int TextCount = 6;
    static constexpr int RowCount = 4;
    static constexpr int SpeedMax = 10;
    static constexpr int Columns = 8;
    static constexpr int CellRows = 7;
    static constexpr int PageSize = Columns * CellRows;  // 56
    static constexpr int ResultColumns = 20;
    static constexpr int ResultRows = 14;
    static constexpr int ResultSize = ResultColumns * ResultRows;  // 280
    static constexpr uint8_t Target = 1;
    static constexpr uint8_t Touched = 2;

    // Rows, texts and speeds outside their range read as the nearest.
    static int ClampRow(int row);
    static int ClampText(int text);
    static int ClampSpeed(int speed);
    static QString RowName(int row);                // "あ行" ...
    static QString RowLetters(int row);             // "あ,い,う,え,お"
    static QString RowLettersIdeographic(int row);  // "あ、い、う、え、お"
    static QString RowTargets(int row);             // "あいうえお"
    // Clock ticks of one page at a tick interval: (5000 / interval) x (12 - Speed).
    static int TicksPerPage(int speed, int intervalMs);

    // A new run: the text and its marks; Count() is the number of targets.
    void Load(const QString& text, int row);
    int Length() const { return static_cast<int>(Text.size()); }
    int Count() const { return count_; }
    int Pages() const { return (Length() + PageSize - 1) / PageSize; }
    uint8_t Mark(int index) const;
    // The character under a point of a page w x h, or -1 (outside the cells, past the text).
    int CellAt(int w, int h, int x, int y) const;
    // Touches a character: a second touch takes the first back. False outside the text.
    bool Toggle(int index);
    int Hits() const;    // marked 3
    int Misses() const;  // marked 2
    // (hits - misses) x 100 / targets, at least 0; 0 for a text without targets.
    int Score() const;

    // The page at PageStart on a w x h picture in the page colour.
    void PaintPage(QPainter& painter, QSize size, const QColor& page) const;
    // One cell again after a touch.
    void PaintCell(QPainter& painter, QSize size, const QColor& page, int index) const;
    // The whole text (up to 280 characters) with the targets and the touches.
    void PaintResult(QPainter& painter, QSize size, const QColor& background) const;
    // The pixel height of the characters on a picture h high with `rows` rows.
    static int FontHeight(int h, int rows) { return (h / rows) * 8 / 10; }

    QString Text;
    int Row = 1;
    int PageStart = 0;

private:
    std::vector<uint8_t> marks_;
    int count_ = 0;
};

}  // namespace exercises
