#pragma once
// A label for short texts in vertical writing: cells top to bottom, columns
// right to left. Its Hint "rows,columns" fixes the grid ("7,1"); without one
// the grid comes from the size. "＃" in the caption ends a column, "＄" the text.
#include <QString>
#include <QWidget>
#include <cstdint>
#include <vector>

namespace client {

class TLabelTate : public QWidget {
    Q_OBJECT
public:
    explicit TLabelTate(QWidget* owner = nullptr);

    void SetCaption(const QString& caption);
    QString Caption() const { return caption_; }
    void SetHint(const QString& hint);
    QString Hint() const { return hint_; }
    // Colours as 0x00BBGGRR.
    void SetColor(uint32_t color);
    void SetFontColor(uint32_t color);
    // Font height in pixels (the cell size).
    void SetFontHeight(int pixels);

    void SetCaptionOffset(int n);
    int GetCaptionOffset() const { return captionOffset_; }

    // Index of the first character of each page the text needs here (first 0); their number.
    int CalcPageInfo(const QString& text, std::vector<int>& pageStarts) const;

    struct Grid {
        int cell = 1;
        int rows = 1;
        int columns = 1;
        int rowGap = 0;
        int columnGap = 0;
    };
    // The grid Paint uses at the current size, font and hint.
    Grid ComputeGrid() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int FontHeight() const;

    QString caption_;
    QString hint_;
    uint32_t color_;
    uint32_t fontColor_;
    int captionOffset_ = 0;
};

// "%d,%d": both numbers or false.
bool ParseHintNumbers(const QString& hint, int& first, int& second);

}  // namespace client
