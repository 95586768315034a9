// Statement rewriting of the tablet driver: pure functions, no file needed.
#include <gtest/gtest.h>

#include "client/Libdatabase.h"
#include "client/Sqlite3ex.h"

using namespace client;

namespace {

std::vector<std::string> Split(const std::string& text, const std::string& sep) {
    std::vector<std::string> list;
    SplitSqlArguments(text, sep, list);
    return list;
}

}  // namespace

TEST(SplitSqlArguments, PiecesBetweenSeparators) {
    struct Case {
        std::string text, sep;
        std::vector<std::string> pieces;
    };
    const std::vector<Case> cases = {
        {"a,,b,", ",", {"a", "", "b"}},
        {"", ",", {}},
        {",", ",", {}},
        {",a", ",", {"", "a"}},
        {"abc", ",", {"abc"}},
        {"OFFSET 48 LIMIT 24 ", " ", {"OFFSET", "48", "LIMIT", "24"}},
    };
    for (const auto& c : cases) EXPECT_EQ(Split(c.text, c.sep), c.pieces) << '"' << c.text << '"';

    std::vector<std::string> list{"kept"};
    SplitSqlArguments("x", ",", list);  // appends, never clears
    EXPECT_EQ(list, (std::vector<std::string>{"kept", "x"}));
}

TEST(ReplaceAllText, IgnoresCaseAndDoesNotRescanInsertedText) {
    EXPECT_EQ(ReplaceAllText("a TRUE b True c", "true", "'True'"), "a 'True' b 'True' c");
    EXPECT_EQ(ReplaceAllText("aaa", "a", "aa"), "aaaaaa");
    EXPECT_EQ(ReplaceAllText("xyz", "", "q"), "xyz");
    EXPECT_EQ(ReplaceAllText("カナ from カナ", "FROM", "F"), "カナ F カナ");
}

TEST(ConvertSqlForSQLite, BooleansAndWhitespace) {
    EXPECT_EQ(ConvertSqlForSQLite("WHERE c = true AND d = FALSE"),
              "WHERE c = 'True' AND d = 'False'");
    EXPECT_EQ(ConvertSqlForSQLite("SELECT a,\r\n\t  b\r\nFROM t\r\n"), "SELECT a, b FROM t ");
}

TEST(ConvertSqlForSQLite, ToCharBecomesStrftimeOnTheTabletClock) {
    const std::string in =
        "SELECT to_char(timestamp 'now','YYYYMMDD') AS NowDate,\r\n"
        "to_char(timestamp 'now','HH24MISS') AS NowTime FROM t\r\n";
    EXPECT_EQ(ConvertSqlForSQLite(in),
              "SELECT strftime('%Y%m%d'\r\n,\r\ndatetime('now', 'localtime')\r\n) AS NowDate, "
              "strftime('%H%M%S'\r\n,\r\ndatetime('now', 'localtime')\r\n) AS NowTime FROM t ");
    // Without timestamp 'now' the call is renamed but keeps its arguments.
    EXPECT_EQ(ConvertSqlForSQLite("to_char(x,'YYYYMMDD')"), "strftime(x,'%Y%m%d')");
    // Without to_char nothing of the date rewriting happens.
    EXPECT_EQ(ConvertSqlForSQLite("SELECT timestamp 'now'"), "SELECT timestamp 'now'");
}

TEST(ConvertSqlForSQLite, OffsetLimitSwapped) {
    EXPECT_EQ(ConvertSqlForSQLite("SELECT a FROM t ORDER BY a\r\nOFFSET $3 LIMIT $4\r\n"),
              "SELECT a FROM t ORDER BY a LIMIT $4 OFFSET $3 ");
    EXPECT_EQ(ConvertSqlForSQLite("SELECT a FROM t OFFSET 20 LIMIT 10"),
              "SELECT a FROM t LIMIT 10 OFFSET 20 ");
    // Lower-case words are not the data module's paging and stay.
    EXPECT_EQ(ConvertSqlForSQLite("SELECT a FROM t offset 2 limit 1"),
              "SELECT a FROM t offset 2 limit 1");
    // A LIMIT before the OFFSET does not have the expected shape.
    EXPECT_THROW(ConvertSqlForSQLite("SELECT a FROM t LIMIT 1 OFFSET 2"), EDatabaseError);
}

TEST(ConvertSqlForSQLite, KanaRowsBecomeKatakanaLikes) {
    const std::string row8 =
        "AND us.FamilyNameKana SIMILAR TO '(" + KanaRowPatternList(8) + ")%' ORDER BY x";
    EXPECT_EQ(KanaRowPatternList(8), "や|ゆ|よ|ヤ|ユ|ヨ|ﾔ|ﾕ|ﾖ");
    EXPECT_EQ(ConvertSqlForSQLite(row8),
              "AND (us.FamilyNameKana LIKE 'ヤ%' OR us.FamilyNameKana LIKE 'ユ%' OR "
              "us.FamilyNameKana LIKE 'ヨ%') "
              "ORDER BY x");

    std::string row11 = "WHERE a = 1 AND NOT (";
    for (int r = 1; r <= 10; ++r)
        row11 += std::string(r > 1 ? " OR " : "") + "us.FamilyNameKana SIMILAR TO '(" +
                 KanaRowPatternList(r) + ")%'";
    row11 += ")\r\nORDER BY x";
    const std::string out = ConvertSqlForSQLite(row11);
    EXPECT_EQ(out.find("SIMILAR"), std::string::npos);
    EXPECT_EQ(
        out.rfind("WHERE a = 1 AND (us.FamilyNameKana LIKE 'A%' OR us.FamilyNameKana LIKE 'B%' OR ",
                  0),
        0u)
        << out;
    EXPECT_NE(out.find("us.FamilyNameKana LIKE 'Z%') ORDER BY x"), std::string::npos) << out;

    const std::vector<std::string> row6 = KanaRowKatakana(6);
    ASSERT_EQ(row6.size(), 15u);
    EXPECT_EQ(row6.front(), "ハ");
    EXPECT_EQ(row6[5], "バ");
    EXPECT_EQ(row6.back(), "ポ");
    const std::string row2 = KanaRowPatternList(2);
    EXPECT_EQ(row2.substr(row2.rfind('|') + 1),
              "ｺﾞ");  // a half-width voiced letter is letter and mark
}
