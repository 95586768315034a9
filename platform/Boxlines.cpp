#include "platform/Boxlines.h"

namespace platform {
namespace {

bool In(char16_t c, const char16_t* set) {
    for (; *set; ++set)
        if (*set == c) return true;
    return false;
}

// Marks that never begin a line: closing marks, small kana, the long vowel,
// iteration marks.
bool NoLineStart(char16_t c) {
    return In(c,
              u"、。，．・：；？！!?),.:;%％）］｝」』】〕〉》”’〟"
              u"ぁぃぅぇぉっゃゅょゎゕゖァィゥェォッャュョヮヵヶㇰㇱㇲㇳㇴㇵㇶㇷㇸㇹㇺㇻㇼㇽㇾㇿ"
              u"ーゝゞヽヾ々〻゛゜ｧｨｩｪｫｯｬｭｮｰ･｡､｣");
}
// Marks that never end a line: opening brackets.
bool NoLineEnd(char16_t c) { return In(c, u"(（［｛「『【〔〈《“‘〝｢"); }

bool Space(char16_t c) { return c == u' ' || c == u'\u3000'; }
bool Hiragana(char16_t c) { return c >= 0x3041 && c <= 0x309F; }
bool Kanji(char16_t c) { return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF); }
// The one-kana particles that end a phrase (の, を, に …).
bool Particle(char16_t c) { return In(c, u"のをにがはでともへやかね"); }
bool Letter(char16_t c) {  // a letter or digit of a word or a number
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ||
           (c >= 0xFF10 && c <= 0xFF19) || (c >= 0xFF21 && c <= 0xFF3A) ||
           (c >= 0xFF41 && c <= 0xFF5A);
}
// Hiragana, katakana, letters and digits, anything else.
int Script(char16_t c) {
    if (Hiragana(c)) return 0;
    if ((c >= 0x30A0 && c <= 0x30FF) || (c >= 0xFF66 && c <= 0xFF9F)) return 1;
    if (Letter(c)) return 2;
    return 3;
}
// After these a phrase has ended.
bool PhraseEnd(char16_t c) { return In(c, u"、。，．！？!?：・"); }

// A break the marks allow, inside a word too: the last resort of a piece
// wider than a line.
bool MarksAllow(char16_t before, char16_t after) {
    return !NoLineStart(after) && !NoLineEnd(before) && !Space(after);
}

QString TrimEnd(QString s) {
    while (!s.isEmpty() && Space(s.back().unicode())) s.chop(1);
    return s;
}

// One paragraph (no line ends of its own) into lines.
void BreakParagraph(const QString& text, int width,
                    const std::function<int(const QString&)>& measure, QStringList& lines) {
    // The pieces between the places a line may end.
    QStringList pieces;
    int start = 0;
    for (int i = 1; i <= text.size(); ++i)
        if (i == text.size() || MayBreakBefore(text, i)) {
            pieces << text.mid(start, i - start);
            start = i;
        }
    QString line;
    auto flush = [&] {
        lines << TrimEnd(line);
        line.clear();
    };
    for (QString piece : pieces) {
        if (!TrimEnd(line).isEmpty() && measure(TrimEnd(line + piece)) > width) flush();
        // A piece alone too wide: broken where the marks allow, a run of
        // letters or digits only where nothing else will do.
        while (measure(TrimEnd(line + piece)) > width && piece.size() > 1) {
            int cut = -1, inWord = -1, anyCut = -1;
            for (int i = 1; i < piece.size(); ++i) {
                if (measure(line + piece.left(i)) > width) break;
                const char16_t b = piece[i - 1].unicode(), a = piece[i].unicode();
                if (!MarksAllow(b, a)) continue;
                anyCut = i;
                if (Letter(b) && Letter(a)) continue;
                inWord = i;
                // Best where the script changes: a word and its kana, say.
                if (Script(b) != Script(a)) cut = i;
            }
            if (cut < 0) cut = inWord;
            if (cut < 0) cut = anyCut;
            if (cut < 0) cut = 1;
            line += piece.left(cut);
            piece.remove(0, cut);
            flush();
        }
        line += piece;
    }
    // A blank line between paragraphs stays: it sets the box's parts apart.
    if (!line.isEmpty() || text.isEmpty() || lines.isEmpty()) flush();
}

}  // namespace

bool MayBreakBefore(const QString& text, int at) {
    if (at <= 0 || at >= text.size()) return false;
    const char16_t before = text[at - 1].unicode(), after = text[at].unicode();
    if (Space(after) || NoLineStart(after) || NoLineEnd(before)) return false;
    if (Space(before)) return true;
    if (PhraseEnd(before) || In(before, u")）］｝」』】〕〉》”’〟｣")) return true;
    if (NoLineEnd(after)) return true;
    // The kana a phrase ends in (its particle), then a word that is not kana. One kana between
    // two kanji that is no particle is inside a word: 書き込む, 読み取り専用.
    if (!Hiragana(before) || Hiragana(after)) return false;
    return !(Kanji(after) && at >= 2 && Kanji(text[at - 2].unicode()) && !Particle(before));
}

QStringList BreakBoxLines(const QString& text, int width,
                          const std::function<int(const QString&)>& measure) {
    QStringList lines;
    for (const QString& paragraph : text.split(u'\n'))
        BreakParagraph(paragraph, width, measure, lines);
    return lines;
}

}  // namespace platform
