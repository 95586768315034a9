/*
 * Turns marked text into columns, wraps page indexes, counts the items seen and works out the text
 * of a kana chart cell. The functions stand alone; only CSeenItems keeps state, one flag per index
 * and a count that have to change together.
 */
#include "exercises/core/Ondoku.h"

namespace exercises {

int SplitMarkers(const QString& text, QStringList& parts) {
    const int before = static_cast<int>(parts.size());
    QString current;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('@')) {
            current += c;
            continue;
        }
        const QString code = text.mid(i + 1, 2);
        // The two characters after @ are consumed even when they are no number. "A@00B@01C" gives
        // "A" and then "B", two full-width spaces and "C".
        i += 2;
        if (code == QStringLiteral("00")) {
            parts.append(current);
            current.clear();
            continue;
        }
        bool ok = false;
        int n = code.toInt(&ok);
        if (!ok || n < 0) n = 0;
        current += QString(2 * n, QChar(0x3000));
    }
    if (!current.isEmpty()) parts.append(current);
    return static_cast<int>(parts.size()) - before;
}

// count is the exclusive end of the range, not its length: with first 1 and count 4, index 3 is
// followed by 1.
int WrapNext(int index, int first, int count) {
    if (count <= 0) return first;
    return index + 1 >= count ? first : index + 1;
}

int WrapPrev(int index, int first, int count) {
    if (count <= 0) return first;
    return index - 1 < first ? count - 1 : index - 1;
}

int IndexOrStart(int index, int count) { return index >= 0 && index < count ? index : 0; }

void CSeenItems::Clear() {
    bits_.assign(Capacity, false);
    count_ = 0;
}

bool CSeenItems::Mark(int index) {
    if (index < 0 || index >= Capacity) return false;
    if (bits_[static_cast<size_t>(index)]) return false;
    bits_[static_cast<size_t>(index)] = true;
    ++count_;
    return true;
}

QString CKanaChart::Cell(int t) {
    if (t < 0 || t >= CellCount) return QString();
    const int column = t / ColumnCells;
    const int cell = t % ColumnCells;
    static const char16_t* const plain[15] = {
        u"あいうえお", u"かきくけこ", u"さしすせそ", u"たちつてと", u"なにぬねの",
        u"はひふへほ", u"まみむめも", u"や　ゆ　よ", u"らりるれろ", u"わ　を　ん",
        u"がぎぐげご", u"ざじずぜぞ", u"だぢづでど", u"ばびぶべぼ", u"ぱぴぷぺぽ"};
    // The gaps in the や and わ columns are full-width spaces, so those cells return a space and not
    // an empty string.
    if (column < 15) return cell < 5 ? QString(QChar(plain[column][cell])) : QString();
    static const char16_t bases[] = u"きしちにひみりぎじぢびぴ";
    // Columns 15 to 26 take one base each: t = 157 is column 15, cell 7, which gives ゅ.
    const QString base(QChar(bases[column - 15]));
    switch (cell) {
        case 0:
            return base;
        case 5:
            return QStringLiteral("ゃ");
        case 6:
        case 8:
            return base;
        case 7:
            return QStringLiteral("ゅ");
        case 9:
            return QStringLiteral("ょ");
        default:
            return QString();
    }
}

}  // namespace exercises
