/*
 * Shows a long Japanese text in vertical columns and pages, with small readings (rubi) beside
 * their base characters. SetStringList converts the lines to CP932, Preprocess strips notes and
 * gives each reading an explicit ｜ before its base, and LayoutLine cuts the result into Columns
 * and RubyList. Lengths and offsets are counted in CP932 bytes, where one byte is half a cell.
 * Painting and the position methods first call MakeLayout, which lays the text out again when the
 * grid has changed. RubyList refers to Columns by index, so the two have to be rebuilt together.
 */
#include "client/components/Ondokulabel.h"

#include <QPainter>
#include <algorithm>
#include <climits>
#include <set>

#include "client/components/Verticaltext.h"
#include "platform/Colors.h"
#include "platform/Cp932.h"
#include "platform/Fonts.h"

namespace client {
namespace {

constexpr int kBar = 0x8162;       // ｜
constexpr int kOpen = 0x8173;      // 《
constexpr int kClose = 0x8174;     // 》
constexpr int kNoteOpen = 0x816D;  // ［
constexpr int kNoteClose = 0x816E;
constexpr int kSharp = 0x8194;  // ＃
constexpr int kNoma = 0x8158;   // 々
constexpr int kKome = 0x81A6;   // ※
const std::string kDashes = "----------";

std::set<int> CodesOf(const char* utf8) {
    std::set<int> codes;
    const std::string bytes = platform::ToCp932(utf8);
    for (int i = 0; i < static_cast<int>(bytes.size());)
        codes.insert(TOndokuLabel::GetMojiFwd(bytes, i));
    return codes;
}

// Marks that must not begin a column; LayoutLine hangs one below the full column instead. The set
// is built on first use and then shared.
const std::set<int>& TopNG() {
    static const std::set<int> codes = CodesOf(
        "、。，．・：；？！゛゜ヽヾゝゞ々ー’”）〕］｝〉》」』】°′″℃￠％ぁぃぅぇぉっゃゅょゎァィゥェ"
        "ォッャュョヮヵヶ");
    return codes;
}

// Opening marks that must not end a column.
const std::set<int>& BtmNG() {
    static const std::set<int> codes = CodesOf("‘“（〔［｛〈《「『【￥＄”’");
    return codes;
}

const std::string& Colophon() {
    static const std::string c = platform::ToCp932("底本：");
    return c;
}

// A line that has a character outside CP932 keeps the rest; the odd one shows as "？".
std::string LineToCp932(const std::string& utf8) {
    std::string out;
    if (platform::TryToCp932(utf8, out)) return out;
    out.clear();
    const QString text = QString::fromStdString(utf8);
    for (int i = 0; i < text.size(); ++i) {
        // A surrogate pair is taken as one character, so it becomes one "？" rather than two.
        const int n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        std::string one;
        out +=
            platform::TryToCp932(text.mid(i, n).toStdString(), one) ? one : platform::ToCp932("？");
        i += n - 1;
    }
    return out;
}

QString ColumnText(const std::string& cp932) {
    std::string utf8;
    if (platform::TryFromCp932(cp932, utf8)) return QString::fromStdString(utf8);
    return QString::fromLatin1(cp932.c_str());
}

int CharCount(const std::string& s) {
    int n = 0;
    for (int i = 0; i < static_cast<int>(s.size());) {
        TOndokuLabel::GetMojiFwd(s, i);
        ++n;
    }
    return n;
}

// In CP932 the symbols, kana, Greek and Cyrillic letters come before the first kanji at 0x889F, so
// this range picks out the full-width characters that are not kanji.
bool IsDoubleByteNonKanji(int code) {
    return code >= 0x8140 && code <= 0x889E && platform::IsTrailByte(code & 0xFF);
}

}  // namespace

TOndokuLabel::TOndokuLabel(QWidget* owner)
    : QWidget(owner), RubiColor(platform::clYellow), Color(platform::clBlack) {
    QFont f = font();
    f.setFamily(platform::MapFontName(QStringLiteral("@ＭＳ ゴシック")));
    setFont(f);
}

TOndokuLabel::~TOndokuLabel() { ClearRubi(); }

// Returns a double-byte character as lead * 256 + trail, so the bytes 81 62 give 0x8162, and a
// single byte as itself. Outside the string the result is 0; a lead byte with nothing after it
// counts as a single byte.
int TOndokuLabel::GetMoji(const std::string& s, int i) {
    if (i < 0 || i >= static_cast<int>(s.size())) return 0;
    const unsigned char b = static_cast<unsigned char>(s[i]);
    if (platform::IsLeadByte(b) && i + 1 < static_cast<int>(s.size()))
        return b * 256 + static_cast<unsigned char>(s[i + 1]);
    return b;
}

// Moves i by at least one even at the end of the string, which is why the loops over a string end.
int TOndokuLabel::GetMojiFwd(const std::string& s, int& i) {
    const int code = GetMoji(s, i);
    i += code > 0xFF ? 2 : 1;
    return code;
}

// Steps back from i, which must lie on a character boundary. At the start of the string it returns
// 0 and leaves i alone, so a backward loop has to test i itself.
int TOndokuLabel::GetMojiRev(const std::string& s, int& i) {
    if (i <= 0 || i > static_cast<int>(s.size())) return 0;
    const unsigned char last = static_cast<unsigned char>(s[i - 1]);
    if (i >= 2 && platform::IsTrailByte(last) &&
        platform::IsLeadByte(static_cast<unsigned char>(s[i - 2]))) {
        const int code = static_cast<unsigned char>(s[i - 2]) * 256 + last;
        i -= 2;
        return code;
    }
    i -= 1;
    return last;
}

bool TOndokuLabel::IsCharTopNG(int code) { return code > 0xFF && TopNG().count(code) > 0; }
bool TOndokuLabel::IsCharBtmNG(int code) { return code > 0xFF && BtmNG().count(code) > 0; }

void TOndokuLabel::SetStringList(const QStringList& text) {
    std::vector<std::string> lines;
    lines.reserve(static_cast<size_t>(text.size()));
    for (const QString& s : text) lines.push_back(s.toStdString());
    SetStringList(lines);
}

void TOndokuLabel::SetStringList(const std::vector<std::string>& text) {
    std::vector<std::string> lines;
    lines.reserve(text.size());
    for (const std::string& s : text) lines.push_back(LineToCp932(s));
    Preprocess(lines);
    // Forced, because new text in an unchanged grid would otherwise keep the old columns.
    MakeLayout(true);
    update();
}

// Brings the source into the one form LayoutLine reads. Lines that start with ten dashes switch a
// header block on and off, and they are dropped together with what lies between them. Empty lines
// outside it are kept and later become empty columns.
void TOndokuLabel::Preprocess(const std::vector<std::string>& lines) {
    SourceLines.clear();
    bool header = false;
    for (const std::string& line : lines) {
        if (line.compare(0, kDashes.size(), kDashes) == 0) {
            header = !header;
            continue;
        }
        if (header) continue;
        std::string buf;
        buf.reserve(line.size() * 2);
        // State 1 runs from a ｜ to the closing 》, where characters are copied unchanged.
        int state = 0;
        const int len = static_cast<int>(line.size());
        for (int i = 0; i < len;) {
            const int start = i;
            const int code = GetMojiFwd(line, i);
            const std::string ch = line.substr(start, i - start);
            if (state == 1) {
                buf += ch;
                if (code == kClose) state = 0;
            } else if (code == kBar) {
                buf += ch;
                state = 1;
            } else if (code == kOpen) {
                // A reading without a marked base: its base is the run before it.
                // Boundaries come from the start of the line: walking back over
                // bytes cannot tell a trail byte from a half-width character.
                std::vector<int> starts;
                for (int k = 0; k < static_cast<int>(buf.size());) {
                    starts.push_back(k);
                    GetMojiFwd(buf, k);
                }
                const int p = static_cast<int>(buf.size());
                // The character just before 《 decides how the base is found. After a full-width
                // one the walk back stops at kana or symbols, but passes 々 and ※; after a
                // half-width one it stops at a space or a full-width character. An earlier 》 ends
                // both walks.
                const bool doubleMode = !starts.empty() && p - starts.back() == 2;
                int at = p;
                for (size_t n = starts.size(); n > 0; --n) {
                    const int c = GetMoji(buf, starts[n - 1]);
                    if (doubleMode) {
                        if (c > 0xFF && IsDoubleByteNonKanji(c) && c != kNoma && c != kKome) break;
                    } else if (c == ' ' || c > 0xFF) {
                        break;
                    }
                    at = starts[n - 1];
                }
                // These bytes are ｜ in CP932: この漢字《かんじ》 becomes この｜漢字《かんじ》. If the walk stopped at
                // once, as after kana, the ｜ lands right before 《 and the base is empty.
                buf.insert(static_cast<size_t>(at), std::string("\x81\x62"));
                state = 1;
                buf += ch;
            } else if (code == kNoteOpen && i + 4 < len && GetMoji(line, i) == kSharp) {
                GetMojiFwd(line, i);  // the "＃"
                // Skips the note up to its ］; a note that is not closed swallows the rest of the
                // line.
                while (i < len && GetMojiFwd(line, i) != kNoteClose) {
                }
            } else {
                buf += ch;
            }
        }
        SourceLines.push_back(std::move(buf));
    }
}

int TOndokuLabel::FontHeight() const {
    const QFont f = font();
    if (f.pixelSize() > 0) return f.pixelSize();
    return qRound(f.pointSizeF() * 96.0 / 72.0);
}

void TOndokuLabel::SetFontHeight(int pixels) {
    QFont f = font();
    f.setPixelSize(pixels > 0 ? pixels : 1);
    setFont(f);
    update();
}

// Clearing the lowest bit makes the size even, so a reading character is exactly half a cell: a
// font of 25 gives CharSize 24, RubySize 12 and ColumnPitch 24 + 12 + 6 = 42.
void TOndokuLabel::CalcMojiSize() {
    // A font of one pixel still lays out: a size of 0 would lay out nothing.
    CharSize = std::max(1, (std::abs(FontHeight()) & 0xFFFF) & ~1);
    RubySize = CharSize / 2;
    ColumnPitch = CharSize + RubySize + RubySize / 2;
    MainFont = font();
    MainFont.setPixelSize(std::max(1, CharSize));
    RubyFont = font();
    RubyFont.setPixelSize(std::max(1, RubySize));
    RubyFont.setWeight(QFont::Bold);
}

// Returns false at once when the grid is unchanged, so it is cheap to call on each paint. A new
// layout goes back to page 0, since the old page number no longer points at the same text.
bool TOndokuLabel::MakeLayout(bool force) {
    CalcMojiSize();
    // At least one character a column and one column a page, however small the control.
    const int cpc = std::max(1, (height() - RubySize) / CharSize - 1);
    // The "- 1" in the line above keeps one cell free below the column for a hanging mark: a
    // height of 480 with sizes 24 and 12 gives 468 / 24 - 1 = 18 characters.
    const int cpp = std::max(1, (width() - RubySize) / ColumnPitch);
    if (!force && cpc == CharsPerColumn && cpp == ColumnsPerPage) return false;
    CharsPerColumn = cpc;
    ColumnsPerPage = cpp;
    Columns.clear();
    ClearRubi();
    PageNo = 0;
    PageCount = 0;
    // Counted in bytes: a full-width character takes two and a half-width one takes one.
    const int capacity = 2 * cpc;
    bool colophon = false;
    for (const std::string& line : SourceLines) {
        // The first line that begins with this heading starts a new page. Trailing empty columns
        // are removed before the padding, so they cannot push it a page further: with 5 columns a
        // page, 12 columns are padded to 15.
        if (!colophon && line.compare(0, Colophon().size(), Colophon()) == 0) {
            colophon = true;
            while (!Columns.empty() && Columns.back().empty()) Columns.pop_back();
            while (Columns.size() % static_cast<size_t>(cpp) != 0) Columns.emplace_back();
        }
        LayoutLine(line, capacity);
    }
    // Rounds up: 11 columns at 5 a page make 3 pages.
    PageCount = static_cast<int>((Columns.size() + cpp - 1) / cpp);
    return true;
}

// Cuts one line into columns. State 0 is plain text, 1 is the base after ｜, and 2 is the reading,
// which goes to RubyList and takes no room in the column. The base is laid out like plain text, so
// it may wrap; its record keeps the place where it began and its length in bytes.
void TOndokuLabel::LayoutLine(const std::string& line, int capacity) {
    std::string buf;
    int state = 0;
    int rubyColumn = 0;
    int rubyOffset = 0;
    int afterBar = 0;
    int baseBytes = 0;
    int readingStart = 0;
    const int len = static_cast<int>(line.size());
    for (int i = 0; i < len;) {
        const int start = i;
        const int code = GetMojiFwd(line, i);
        if (state == 0 && code == kBar) {
            state = 1;
            // The column being filled is not stored yet, so its index is the present size of
            // Columns.
            rubyColumn = static_cast<int>(Columns.size());
            rubyOffset = static_cast<int>(buf.size());
            afterBar = i;
            continue;
        }
        if (state == 1 && code == kOpen) {
            state = 2;
            baseBytes = start - afterBar;
            readingStart = i;
            continue;
        }
        if (state == 2) {
            if (code == kClose) {
                state = 0;
                AddRubi(rubyColumn, rubyOffset, baseBytes,
                        line.substr(readingStart, start - readingStart));
            }
            continue;
        }
        buf.append(line, start, i - start);
        // The size can pass capacity by one byte when a full-width character follows an odd number
        // of half-width ones, so the test is not for equality.
        if (static_cast<int>(buf.size()) < capacity) continue;
        if (IsCharBtmNG(code)) {
            // An opening mark never ends a column: it starts the next one.
            buf.resize(buf.size() - (i - start));
            Columns.push_back(buf);
            buf.assign(line, start, i - start);
        } else if (i < len) {
            int j = i;
            if (IsCharTopNG(GetMojiFwd(line, j))) {
                // A closing mark hangs one cell below the column.
                buf.append(line, i, j - i);
                i = j;
            }
            // When the line ends here, the push after the loop stores the column; pushing it now
            // as well would add an empty one.
            if (i < len) {
                Columns.push_back(buf);
                buf.clear();
            }
        }
    }
    // Also runs for an empty line, which gives the blank column between paragraphs.
    Columns.push_back(buf);
}

void TOndokuLabel::AddRubi(int column, int offset, int baseBytes, const std::string& ruby) {
    RubyList.push_back(TRubiInfo{column, offset, baseBytes, ruby});
}

void TOndokuLabel::ClearRubi() { RubyList.clear(); }

void TOndokuLabel::SetPageNo(int page) {
    if (page == PageNo || page < 0 || page >= PageCount) return;
    PageNo = page;
    repaint();
}

void TOndokuLabel::SetRubiColor(uint32_t color) {
    if (color == RubiColor) return;
    RubiColor = color;
    repaint();
}

void TOndokuLabel::SetColor(uint32_t color) {
    Color = color;
    update();
}

void TOndokuLabel::DrawColumn(QPainter& p, const std::string& column, int x) const {
    // Each character advances by its CP932 width, the cells the layout counted.
    const QString text = ColumnText(column);
    // When each CP932 character became one QChar, the n-th character can be picked directly;
    // otherwise each is converted alone so that the indexes cannot drift apart.
    const bool oneUnitEach = text.size() == CharCount(column);
    int y = RubySize;
    int n = 0;
    for (int i = 0; i < static_cast<int>(column.size()); ++n) {
        const int start = i;
        GetMojiFwd(column, i);
        const int bytes = i - start;
        const QString one = oneUnitEach ? text.mid(n, 1) : ColumnText(column.substr(start, bytes));
        // Two bytes advance a full cell, one byte half a cell.
        const int advance = bytes * CharSize / 2;
        if (!one.isEmpty()) DrawVerticalChar(p, one[0], x, y, CharSize, advance);
        y += advance;
    }
}

// The gap right of column 0 holds its readings. With a width of 300, CharSize 24 and ColumnPitch
// 42, column 0 has its right edge at 282 and column 1 at 240.
int TOndokuLabel::ColumnRight(int c) const {
    return width() - (ColumnPitch - CharSize) - c * ColumnPitch;
}

void TOndokuLabel::paintEvent(QPaintEvent*) {
    MakeLayout(false);
    QPainter p(this);
    p.fillRect(rect(), platform::FromTColor(Color));
    if (Columns.empty()) return;
    const int first = ColumnsPerPage * PageNo;
    const int end = std::min(first + ColumnsPerPage, static_cast<int>(Columns.size()));

    p.setFont(MainFont);
    p.setPen(Qt::white);
    for (int col = first; col < end; ++col) {
        const int x = ColumnRight(col - first);
        DrawColumn(p, Columns[col], x);
    }

    // A base that wrapped from the page before carries its reading over.
    size_t r = 0;
    while (r < RubyList.size() && RubyList[r].Column < first) ++r;
    // Records are in column order, so checking the last one before this page is enough. It is
    // taken back if its base runs past the end of the previous page's last column.
    if (r > 0) {
        const TRubiInfo& prev = RubyList[r - 1];
        if (prev.Column == first - 1 &&
            prev.Offset + prev.BaseBytes > static_cast<int>(Columns[prev.Column].size()))
            --r;
    }
    p.setFont(RubyFont);
    p.setPen(platform::FromTColor(RubiColor));
    int lastColumn = INT32_MIN;
    int lastEnd = 0;
    const int columnEnd = (CharsPerColumn + 1) * CharSize - RubySize;
    for (; r < RubyList.size() && RubyList[r].Column < end; ++r) {
        const TRubiInfo& rec = RubyList[r];
        const QString reading = ColumnText(rec.Ruby);
        const int n = static_cast<int>(reading.size());
        if (n == 0) continue;
        int c = rec.Column - first;
        const int L = static_cast<int>(Columns[rec.Column].size());
        // The base starts Offset half cells below the top margin.
        int y = rec.Offset * CharSize / 2 + RubySize;
        int step = RubySize;
        if (rec.Offset + rec.BaseBytes <= L) {
            // A byte of base and a reading character both measure RubySize, so the counts compare
            // directly. For 4 bytes, 3 characters and RubySize 12, extra is 4: the reading starts
            // 2 pixels lower and steps by 16, filling the 48 pixels of the base.
            if (rec.BaseBytes > n) {
                const int extra = (rec.BaseBytes - n) * RubySize / n;
                y += extra / 2;
                step += extra;
            } else {
                // A longer reading sticks out equally at both ends: 5 characters over 4 bytes
                // start 6 pixels higher when RubySize is 12.
                y -= (n - rec.BaseBytes) * RubySize / 2;
            }
        } else {
            // Split in proportion: the first part's share rounded up.
            const int part = L - rec.Offset;
            // With 2 of 4 base bytes in this column and 3 reading characters, k is (6 + 3) / 4 =
            // 2. The share sets the spacing here; the move to the next column happens in the
            // drawing loop.
            const int k = rec.BaseBytes > 0 ? (part * n + rec.BaseBytes - 1) / rec.BaseBytes : 0;
            if (k > 0 && k < part) {
                const int extra = (part - k) * RubySize / k;
                y += extra / 2;
                step += extra;
            } else if (k > 0) {
                y -= (k - part) * RubySize / 2;
            }
        }
        if (c != lastColumn) lastEnd = 0;
        // A long reading may reach over its neighbour, so the next one in the same column starts
        // no higher than the last one ended.
        y = std::max(y, lastEnd);
        for (const QChar ch : reading) {
            const int x = ColumnRight(c) + RubySize;
            // For a reading carried over from the page before, c starts at -1 and x lies beyond
            // the right edge. Those characters are clipped, and the part that wraps into column 0
            // becomes visible.
            if (x >= 0) DrawVerticalChar(p, ch, x, y, RubySize, RubySize);
            y += step;
            if (y >= columnEnd) {
                ++c;
                y = RubySize;
                // The wider spacing was worked out for the first part of the base, so the rest
                // returns to plain steps.
                step = RubySize;
                if (c >= ColumnsPerPage) break;
            }
        }
        lastColumn = c;
        lastEnd = y;
    }
}

// Gives the 1-based position of the page's first character, counted over the laid-out columns, so
// readings and their marks do not count. The layout call comes first because it may reset PageNo.
bool TOndokuLabel::GetMojiPos(int& pos) {
    MakeLayout(false);
    if (Columns.empty()) return false;
    const int first = std::min(ColumnsPerPage * PageNo, static_cast<int>(Columns.size()));
    int count = 0;
    for (int c = 0; c < first; ++c) count += CharCount(Columns[c]);
    pos = count + 1;
    return true;
}

void TOndokuLabel::MojiPosToPageNo(int pos, int& page) {
    MakeLayout(false);
    if (Columns.empty() || ColumnsPerPage < 1) return;
    int count = 0;
    int found = -1;
    for (int c = 0; c < static_cast<int>(Columns.size()) && found < 0; ++c) {
        const std::string& col = Columns[c];
        for (int i = 0; i < static_cast<int>(col.size());) {
            if (count >= pos) {
                found = c;
                break;
            }
            GetMojiFwd(col, i);
            ++count;
        }
        // Catches a position on a column's last character, which the inner loop would notice only
        // when it met the next character, in a later column.
        if (found < 0 && count >= pos) found = c;
    }
    // A position past the end of the text leaves page as the caller set it.
    if (found < 0) return;
    const int next = found + 1;
    if (next < static_cast<int>(Columns.size())) page = next / ColumnsPerPage;
}

}  // namespace client
