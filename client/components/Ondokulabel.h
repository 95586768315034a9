#pragma once
// A label for long reading texts: vertical writing one page at a time, ruby
// in a narrow band right of the characters it reads, line-breaking rules at
// column ends. It drops the header block between dashed lines and the
// editorial notes, and starts the colophon on a page of its own.
// Layout works on the CP932 form, so its byte rules hold exactly.
#include <QFont>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <string>
#include <vector>

class QPainter;

namespace client {

struct TRubiInfo {
    int Column = 0;     // column where the base starts
    int Offset = 0;     // bytes of that column before the base
    int BaseBytes = 0;  // bytes of the base
    std::string Ruby;   // the reading (CP932)
};

class TOndokuLabel : public QWidget {
    Q_OBJECT
public:
    explicit TOndokuLabel(QWidget* owner = nullptr);
    ~TOndokuLabel() override;

    // The text's lines (UTF-8); preprocessed and laid out at once.
    void SetStringList(const std::vector<std::string>& text);
    void SetStringList(const QStringList& text);
    void SetPageNo(int page);
    void SetRubiColor(uint32_t color);
    uint32_t GetRubiColor() const { return RubiColor; }
    // Background colour (0x00BBGGRR).
    void SetColor(uint32_t color);
    // Font height in pixels (the size of a main character).
    void SetFontHeight(int pixels);

    // Character position (1-based) of the current page's first character;
    // false (pos untouched) when there is nothing laid out.
    bool GetMojiPos(int& pos);
    // Page of a character position; page untouched when none is found.
    void MojiPosToPageNo(int pos, int& page);

    bool MakeLayout(bool force);
    void CalcMojiSize();
    void AddRubi(int column, int offset, int baseBytes, const std::string& ruby);
    void ClearRubi();

    static int GetMoji(const std::string& s, int i);
    static int GetMojiFwd(const std::string& s, int& i);
    static int GetMojiRev(const std::string& s, int& i);
    static bool IsCharTopNG(int code);
    static bool IsCharBtmNG(int code);

    std::vector<std::string> SourceLines;  // CP932, after preprocessing
    std::vector<std::string> Columns;      // CP932, one per column
    std::vector<TRubiInfo> RubyList;
    QFont MainFont;
    QFont RubyFont;
    int CharsPerColumn = 0;
    int ColumnsPerPage = 0;
    int CharSize = 0;
    int RubySize = 0;
    int ColumnPitch = 0;
    int PageCount = 0;
    int PageNo = 0;
    uint32_t RubiColor;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Preprocess(const std::vector<std::string>& cp932Lines);
    void LayoutLine(const std::string& line, int capacity);
    int ColumnRight(int c) const;
    void DrawColumn(QPainter& p, const std::string& column, int x) const;
    int FontHeight() const;

    uint32_t Color;
};

}  // namespace client
