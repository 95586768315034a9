#pragma once
// The reading-aloud exercises' rules without widgets: the markers of the
// proverb and idiom lines, paging that wraps round, the items seen on one
// screen, and the kana chart.
#include <QString>
#include <QStringList>
#include <vector>

namespace exercises {

// Splits a line at "@00" into columns; "@nn" puts 2n full-width spaces in
// place (nn not a number counts as 0). A non-empty last part counts.
int SplitMarkers(const QString& text, QStringList& parts);

// The next or previous index of a range that wraps round at both ends.
int WrapNext(int index, int first, int count);
int WrapPrev(int index, int first, int count);
// A stored index outside 0 .. count - 1 means the start.
int IndexOrStart(int index, int count);

// Which item indexes one screen has shown.
class CSeenItems {
public:
    static constexpr int Capacity = 3200;
    void Clear();
    // True when the index was new (and is counted now).
    bool Mark(int index);
    int Count() const { return count_; }

private:
    std::vector<bool> bits_ = std::vector<bool>(Capacity, false);
    int count_ = 0;
};

// The hiragana chart: 27 columns of 10 cells, 50 cells (5 columns) a page.
struct CKanaChart {
    static constexpr int ColumnCells = 10;
    static constexpr int ColumnCount = 27;
    static constexpr int CellCount = ColumnCells * ColumnCount;
    static constexpr int PageCells = 50;
    static constexpr int LastPage = (CellCount - 1) / PageCells;
    // The text of cell t (0-based over the whole chart); "" is an empty cell.
    static QString Cell(int t);
};

}  // namespace exercises
