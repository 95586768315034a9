#include "client/Libdatabase.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace client {

std::string CSqlLines::Text() const {
    std::string text;
    for (const auto& line : lines_) {
        text += line;
        text += "\r\n";
    }
    return text;
}

std::string FormatReal(double value) {
    if (!std::isfinite(value)) return "0";
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, r.ptr);
}

std::string ParamText(const CLibDBParam& value) {
    if (auto i = std::get_if<int64_t>(&value)) {
        char buf[32];
        auto r = std::to_chars(buf, buf + sizeof buf, *i);
        return std::string(buf, r.ptr);
    }
    if (auto d = std::get_if<double>(&value)) return FormatReal(*d);
    return std::get<std::string>(value);
}

int32_t TextToInteger(const std::string& text) {
    const char* first = text.data();
    const char* last = first + text.size();
    if (first != last && *first == '+') ++first;
    int32_t v = 0;
    auto r = std::from_chars(first, last, v);
    if (r.ec != std::errc() || r.ptr != last || first == last) return 0;
    return v;
}

double TextToFloat(const std::string& text) {
    const char* first = text.data();
    const char* last = first + text.size();
    if (first != last && *first == '+') ++first;
    double v = 0.0;
    auto r = std::from_chars(first, last, v);
    if (r.ec != std::errc() || r.ptr != last || first == last) return 0.0;
    return v;
}

namespace {

struct KanaRow {
    // Groups in the order the filter lists them; the katakana group comes second
    // for plain letters and fourth (and sixth) for voiced ones.
    std::vector<const char*> Groups;
    std::vector<int> Katakana;  // indexes into Groups of the full-width katakana
};

const std::vector<KanaRow>& KanaRows() {
    static const std::vector<KanaRow> rows = {
        {{"あ い う え お", "ア イ ウ エ オ", "ｱ ｲ ｳ ｴ ｵ"}, {1}},
        {{"か き く け こ", "カ キ ク ケ コ", "が ぎ ぐ げ ご", "ガ ギ グ ゲ ゴ", "ｶ ｷ ｸ ｹ ｺ",
          "ｶﾞ ｷﾞ ｸﾞ ｹﾞ ｺﾞ"},
         {1, 3}},
        {{"さ し す せ そ", "サ シ ス セ ソ", "ざ じ ず ぜ ぞ", "ザ ジ ズ ゼ ゾ", "ｻ ｼ ｽ ｾ ｿ",
          "ｻﾞ ｼﾞ ｽﾞ ｾﾞ ｿﾞ"},
         {1, 3}},
        {{"た ち つ て と", "タ チ ツ テ ト", "だ ぢ づ で ど", "ダ ヂ ヅ デ ド", "ﾀ ﾁ ﾂ ﾃ ﾄ",
          "ﾀﾞ ﾁﾞ ﾂﾞ ﾃﾞ ﾄﾞ"},
         {1, 3}},
        {{"な に ぬ ね の", "ナ ニ ヌ ネ ノ", "ﾅ ﾆ ﾇ ﾈ ﾉ"}, {1}},
        {{"は ひ ふ へ ほ", "ハ ヒ フ ヘ ホ", "ば び ぶ べ ぼ", "バ ビ ブ ベ ボ", "ぱ ぴ ぷ ぺ ぽ",
          "パ ピ プ ペ ポ", "ﾊ ﾋ ﾌ ﾍ ﾎ", "ﾊﾞ ﾋﾞ ﾌﾞ ﾍﾞ ﾎﾞ", "ﾊﾟ ﾋﾟ ﾌﾟ ﾍﾟ ﾎﾟ"},
         {1, 3, 5}},
        {{"ま み む め も", "マ ミ ム メ モ", "ﾏ ﾐ ﾑ ﾒ ﾓ"}, {1}},
        {{"や ゆ よ", "ヤ ユ ヨ", "ﾔ ﾕ ﾖ"}, {1}},
        {{"ら り る れ ろ", "ラ リ ル レ ロ", "ﾗ ﾘ ﾙ ﾚ ﾛ"}, {1}},
        {{"わ を ん", "ワ ヲ ン", "ﾜ ｦ ﾝ"}, {1}},
    };
    return rows;
}

std::vector<std::string> Words(const char* group) {
    std::vector<std::string> out;
    std::string_view s(group);
    size_t start = 0;
    while (start <= s.size()) {
        size_t end = s.find(' ', start);
        if (end == std::string_view::npos) end = s.size();
        if (end > start) out.emplace_back(s.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

}  // namespace

std::string KanaRowPatternList(int row) {
    if (row < 1 || row > 10) return {};
    std::string list;
    for (const char* group : KanaRows()[row - 1].Groups)
        for (const auto& k : Words(group)) {
            if (!list.empty()) list += "|";
            list += k;
        }
    return list;
}

std::vector<std::string> KanaRowKatakana(int row) {
    if (row < 1 || row > 10) return {};
    std::vector<std::string> out;
    const KanaRow& r = KanaRows()[row - 1];
    for (int g : r.Katakana)
        for (const auto& k : Words(r.Groups[g])) out.push_back(k);
    return out;
}

}  // namespace client
