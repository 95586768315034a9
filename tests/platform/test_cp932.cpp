#include <gtest/gtest.h>

#include "platform/Cp932.h"

using namespace platform;

namespace {

struct Pair {
    const char* utf8;
    const char* cp932;
};

// Characters whose CP932 codes differ from Shift_JIS, and plain ones.
const Pair kPairs[] = {
    {"ソ表", "\x83\x5C\x95\x5C"},
    {"～", "\x81\x60"},
    {"＼", "\x81\x5F"},
    {"￢", "\x81\xCA"},
    {"∥", "\x81\x61"},
    {"－", "\x81\x7C"},
    {"a\\~", "a\\~"},
    {"ｱｲ", "\xB1\xB2"},
    {"①", "\x87\x40"},
    {"", ""},
};

}  // namespace

TEST(Cp932, ConvertsBothWays) {
    for (const auto& p : kPairs) {
        SCOPED_TRACE(p.utf8);
        EXPECT_EQ(ToCp932(p.utf8), std::string(p.cp932));
        EXPECT_EQ(FromCp932(p.cp932), std::string(p.utf8));
        EXPECT_EQ(Cp932Length(p.utf8), std::string(p.cp932).size());
    }
    // Qt forms of the same calls.
    EXPECT_EQ(ToCp932(QStringLiteral("ソ表")), QByteArray("\x83\x5C\x95\x5C"));
    EXPECT_EQ(FromCp932(QByteArray("\x81\x60")), QString(QChar(0xFF5E)));
}

TEST(Cp932, JisFormsOfLookAlikesMapToTheirCodes) {
    // Input methods on Linux give the JIS forms (wave dash, minus sign); they
    // are stored under the code Windows shows for them and read back in the
    // Windows form.
    struct Case {
        const char* in;
        const char* cp932;
        const char* back;
    } cases[] = {{"〜", "\x81\x60", "～"}, {"−", "\x81\x7C", "－"}, {"¥", "\\", "\\"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(ToCp932(c.in), c.cp932);
        EXPECT_EQ(FromCp932(c.cp932), c.back);
    }
    // Duplicate codes (NEC-selected IBM and IBM extensions) decode to one character.
    EXPECT_EQ(FromCp932("\xED\x40"), FromCp932("\xFA\x5C"));
}

TEST(Cp932, ReportsWhatItCannotConvert) {
    const char* badCp932[] = {"\x81", "ab\x83", "\x85\x40", "\xFD", "\x81\x20"};
    for (const char* b : badCp932) {
        SCOPED_TRACE(testing::PrintToString(std::string(b)));
        EXPECT_THROW(FromCp932(std::string_view(b)), EncodingError);
        std::string out = "untouched";
        EXPECT_FALSE(TryFromCp932(b, out));
    }
    // A tag character (U+E0041) iconv would leave out without a word.
    const char* badUtf8[] = {"é",
                             "a😀b",
                             "\xFF",
                             "\xE3\x82",
                             "A\xF3\xA0\x81\x81"
                             "B",
                             "\xF3\xA0\x80\x80",
                             "表\xF3\xA0\x81\xBF"};
    for (const char* u : badUtf8) {
        SCOPED_TRACE(testing::PrintToString(std::string(u)));
        EXPECT_THROW(ToCp932(std::string_view(u)), EncodingError);
        std::string out;
        EXPECT_FALSE(TryToCp932(u, out));
    }
    EXPECT_THROW(ToCp932(QString::fromUtf8("한")), EncodingError);
    // The converter stays usable after an error.
    EXPECT_EQ(ToCp932("表"), "\x95\x5C");
}

TEST(Cp932, ByteClasses) {
    EXPECT_TRUE(IsLeadByte(0x81));
    EXPECT_TRUE(IsLeadByte(0x9F));
    EXPECT_TRUE(IsLeadByte(0xE0));
    EXPECT_TRUE(IsLeadByte(0xFC));
    EXPECT_FALSE(IsLeadByte(0x80));
    EXPECT_FALSE(IsLeadByte(0xA0));
    EXPECT_FALSE(IsLeadByte(0xB1));  // half-width kana are single bytes
    EXPECT_FALSE(IsLeadByte('\\'));
    EXPECT_TRUE(IsTrailByte(0x5C));
    EXPECT_FALSE(IsTrailByte(0x7F));
    EXPECT_FALSE(IsTrailByte(0x3F));
}

TEST(Cp932, CutsNeverSplitACharacter) {
    const std::string s = ToCp932("aソ表ｱb");  // 61 835C 955C B1 62
    struct Case {
        size_t max;
        size_t expect;
    } cases[] = {{0, 0}, {1, 1}, {2, 1}, {3, 3}, {4, 3}, {5, 5}, {6, 6}, {7, 7}, {100, 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.max);
        EXPECT_EQ(SafeCutLength(s, c.max), c.expect);
    }
    struct Utf8Case {
        size_t max;
        const char* expect;
    } ucases[] = {{0, ""},      {1, "a"},      {2, "a"},       {3, "aソ"},     {4, "aソ"},
                  {5, "aソ表"}, {6, "aソ表ｱ"}, {7, "aソ表ｱb"}, {50, "aソ表ｱb"}};
    for (const auto& c : ucases) {
        SCOPED_TRACE(c.max);
        EXPECT_EQ(CutUtf8ByCp932Bytes("aソ表ｱb", c.max), c.expect);
    }
    EXPECT_THROW(CutUtf8ByCp932Bytes("aé", 5), EncodingError);
}

TEST(Cp932, WorksOnOtherThreads) {
    std::string got;
    std::thread t([&] { got = FromCp932(ToCp932("スレッド")); });
    t.join();
    EXPECT_EQ(got, "スレッド");
}

// Rows stored before such text was refused are shown with the geta mark for each character CP932
// cannot hold; every other character keeps its own code.
TEST(Cp932, ShowingTextItCannotHoldReplacesEachSuchCharacterByTheGetaMark) {
    const struct {
        const char* utf8;
        std::string cp932;
        size_t replaced;
    } cases[] = {
        {"abc", "abc", 0},
        {"\xE5\xA4\xAA\xE9\x83\x8E\xF0\x9F\x98\x80", "\x91\xBE\x98\x59\x81\xAC", 1},  // 太郎😀
        {"\xF0\xA0\xAE\xB7\xE7\x94\xB0\xF0\x9F\x98\x80", "\x81\xAC\x93\x63\x81\xAC", 2},  // 𠮷田😀
        {"\xE9\xAB\x99", "\xFB\xFC", 0},                                                  // 髙
    };
    for (const auto& c : cases) {
        size_t n = 0;
        EXPECT_EQ(platform::ToCp932Replacing(c.utf8, &n), c.cp932) << c.utf8;
        EXPECT_EQ(n, c.replaced) << c.utf8;
    }
}

// Text enters in the form every path reads back: what CP932 writes under another character's code
// is replaced by that character (its bytes stay the same); the check then names what is not held.
TEST(Cp932, EnteredTextIsNormalisedAndWhatIsNotHeldIsNamed) {
    const struct {
        const char* in;
        const char* normalised;
        const char* refused;  // first character the check names in the normalised text
    } cases[] = {
        {"施設—ダッシュ", "施設―ダッシュ", ""},
        {"〜¥‾ｶﾀｶﾅ", "～\\~ｶﾀｶﾅ", ""},
        {"−‖¢£¬", "－∥￠￡￢", ""},
        {"髙﨑①ⅰ～\r\n", "髙﨑①ⅰ～\r\n", ""},
        {"a😀〜", "a😀～", "😀"},
        {"\xEE\x80\x80私", "\xEE\x80\x80私", "\xEE\x80\x80"},  // U+E000, the user-defined area
        // A tag character (U+E0041) stays, to be refused, and is never dropped.
        {"A\xF3\xA0\x81\x81〜B", "A\xF3\xA0\x81\x81～B", "\xF3\xA0\x81\x81"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        const std::string n = NormalizeCp932Text(c.in);
        EXPECT_EQ(n, c.normalised);
        EXPECT_EQ(FirstCharNotInCp932(n), c.refused);
        EXPECT_EQ(ToCp932Replacing(c.in), ToCp932Replacing(n)) << "the same bytes";
    }
    // Not normalised, the look-alikes are not held: stored as they are they would come back
    // changed.
    EXPECT_EQ(FirstCharNotInCp932("ab〜"), "〜");
    EXPECT_EQ(FirstCharNotInCp932("¥"), "¥");
    const std::string nul("a\0b", 3);
    EXPECT_EQ(FirstCharNotInCp932(nul), std::string(1, '\0'));
    EXPECT_EQ(FirstCharNotInCp932(std::string("表\0", 4)), std::string(1, '\0'));
    // Characters that would not show are named by their code.
    EXPECT_EQ(Cp932RefusalMessage("評価コメント", std::string(1, '\0')),
              "「評価コメント」に Shift_JIS で表せない文字「U+0000」があります。\n"
              "この文字は使えません。別の文字に書き換えてください。");
    EXPECT_NE(Cp932RefusalMessage("氏名", "\xEE\x80\x80").find("「U+E000」"), std::string::npos);
    EXPECT_NE(Cp932RefusalMessage("氏名", "😀").find("「😀」"), std::string::npos);
    EXPECT_NE(Cp932RefusalMessage("氏名", "\xF3\xA0\x81\x81").find("「U+E0041」"),
              std::string::npos);
}

// Whatever a CP932 file holds decodes to held text, except the user-defined area (F040-F9FC),
// which the server's SJIS has no code for: imports and files never bring in a look-alike.
TEST(Cp932, EveryDecodedCodeIsHeldOutsideTheUserDefinedArea) {
    int decoded = 0;
    for (int lead = 0x81; lead <= 0xFC; ++lead)
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            const std::string code{static_cast<char>(lead), static_cast<char>(trail)};
            std::string utf8;
            if (!TryFromCp932(code, utf8)) continue;
            ++decoded;
            const bool userArea = lead >= 0xF0 && lead <= 0xF9;
            EXPECT_EQ(FirstCharNotInCp932(utf8).empty(), !userArea) << lead << " " << trail;
            EXPECT_EQ(NormalizeCp932Text(utf8), utf8) << lead << " " << trail;
        }
    EXPECT_GT(decoded, 9000);
}
