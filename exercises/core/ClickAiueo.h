#pragma once
// Game core of kana-order clicking: the rows of the syllabary, the two
// courses, the scattering of one row's circles without overlap, the touch
// judgement and the drawing of the circles still due.
#include <QColor>
#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>
#include <vector>

#include "exercises/kit/Randomdraw.h"

class QPainter;

namespace exercises {

struct AiueoItem {
    int Left = 0;
    int Top = 0;
    int Radius = 0;
};

class CClickAiueoGame {
public:
    using Draw = RandomDraw;
    enum class Touch { None, Hit, Wrong };

    static constexpr int RowCount = 27;
    static constexpr int LevelMax = 2;
    static constexpr int Margin = 20;  // kept free inside the picture's edges
    static constexpr int Gap = 10;     // at least this much between two circles
    // A row that cannot be placed is drawn again from the start a few times,
    // each item with a bounded number of draws; then the screen is too small.
    static constexpr int DrawsPerItem = 2000;
    static constexpr int Restarts = 20;

    // A level outside 1-2 reads as the nearest.
    static int ClampLevel(int level) {
        return level < 1 ? 1 : (level > LevelMax ? LevelMax : level);
    }
    static int FirstRow(int level) { return ClampLevel(level) == 1 ? 0 : 10; }
    static int EndRow(int level) { return ClampLevel(level) == 1 ? 10 : RowCount; }
    static QString CourseName(int level);  // "【初級】　あ～ん", "【上級】　が～ぴょ"
    static QString CourseShortName(int level);  // "初級", "上級"
    // The row's text, its number of items and characters per item; row out of range reads empty.
    static QString RowText(int row);
    static int ItemCount(int row);
    static int CharsPerItem(int row);
    static QString ItemText(int row, int item);

    // Scatters the row's items in a picture of size with circles of radius r.
    // False when they do not fit within the bound (Items then holds none).
    bool Scatter(int row, QSize picture, int radius, const Draw& draw);
    Touch TouchAt(QPoint p);
    bool RowDone() const { return Next >= static_cast<int>(Items.size()); }
    static bool Inside(const AiueoItem& item, QPoint p);

    // Fills the picture with background and draws the items still due.
    void Paint(QPainter& painter, QSize picture, const QColor& background,
               const QImage& circlePicture, int fontHeight) const;

    int Row = 0;
    std::vector<AiueoItem> Items;
    int Next = 0;  // the item to click next
};

// The circle the items stand on (our own drawing).
QImage MakeClickAiueoCirclePicture(int size = 160);

}  // namespace exercises
