// One text rule: the characters the programs accept are exactly those the database's sjis_ok
// accepts, and the few that CP932 writes under another character's code are stored in the form
// that reads back through the server's SJIS.
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Cp932.h"
#include "tests/db/PgFixture.h"

namespace solvane::test {
namespace {

class TextRuleTest : public PgFixture {};

// UTF-8 of a code point; a surrogate gets its three-byte form, which is not UTF-8 at all.
std::string Utf8(char32_t cp) {
    std::string s;
    if (cp < 0x80) {
        s += static_cast<char>(cp);
    } else if (cp < 0x800) {
        s += static_cast<char>(0xC0 | (cp >> 6));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        s += static_cast<char>(0xE0 | (cp >> 12));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (cp >> 18));
        s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return s;
}

bool ProgramsAccept(char32_t cp) { return platform::FirstCharNotInCp932(Utf8(cp)).empty(); }

std::string Hex(char32_t cp) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(cp));
    return buf;
}

TEST_F(TextRuleTest, ProgramsAndDatabaseAcceptTheSameCharactersAndNormaliseToWhatReadsBack) {
    // The database's verdict on every code point, U+0000 to U+10FFFF, as one string of 0 and 1.
    // NUL and the surrogates cannot even be a text value there.
    constexpr char32_t Last = 0x10FFFF;
    const std::string db = Scalar(
        "SELECT string_agg(CASE WHEN cp = 0 OR cp BETWEEN 55296 AND 57343 THEN '0' "
        "WHEN public.sjis_ok(chr(cp)) THEN '1' ELSE '0' END, '' ORDER BY cp) "
        "FROM generate_series(0, 1114111) AS cp");
    ASSERT_EQ(db.size(), Last + 1u);
    int accepted = 0, acceptedAboveBmp = 0;
    std::vector<std::string> differ, changed;
    for (char32_t cp = 0; cp <= Last; ++cp) {
        const bool programs = ProgramsAccept(cp);
        accepted += programs;
        acceptedAboveBmp += programs && cp > 0xFFFF;
        if (programs != (db[cp] == '1')) differ.push_back(Hex(cp));
        // Nothing accepted comes back changed through CP932.
        std::string cp932, back;
        if (programs && !(platform::TryToCp932(Utf8(cp), cp932) &&
                          platform::TryFromCp932(cp932, back) && back == Utf8(cp)))
            changed.push_back(Hex(cp));
    }
    EXPECT_TRUE(differ.empty()) << differ.size() << " differ, first " << differ.front();
    EXPECT_TRUE(changed.empty()) << changed.size() << " change, first " << changed.front();
    EXPECT_GT(accepted, 7000);       // ASCII, kana, JIS levels 1 and 2, NEC and IBM extensions
    EXPECT_EQ(acceptedAboveBmp, 0);  // emoji, CJK extensions, the tag characters

    // A tag character inside a text is refused by both, never dropped from it.
    const std::string tagged = "A" + Utf8(0xE0041) + "B";
    EXPECT_EQ(platform::NormalizeCp932Text(tagged), tagged);
    EXPECT_EQ(platform::FirstCharNotInCp932(tagged), Utf8(0xE0041));
    EXPECT_EQ(Scalar("SELECT public.sjis_ok('A' || chr(917569) || 'B')"), "f");

    // What the programs refuse but normalise: the form is held by both and is what the server's
    // own SJIS gives back for the character (where it has a code for it at all).
    ASSERT_EQ(State("CREATE FUNCTION pg_temp.back(t text) RETURNS text LANGUAGE plpgsql AS $$ "
                    "BEGIN RETURN convert_from(convert_to(t, 'SJIS'), 'SJIS'); "
                    "EXCEPTION WHEN OTHERS THEN RETURN '-'; END $$"),
              "");
    std::map<std::string, std::string> normalised;
    int refusedInUserArea = 0;
    for (char32_t cp = 0; cp <= Last; ++cp) {
        const std::string ch = Utf8(cp);
        if (ProgramsAccept(cp)) {
            EXPECT_EQ(platform::NormalizeCp932Text(ch), ch) << Hex(cp);
            continue;
        }
        const std::string n = platform::NormalizeCp932Text(ch);
        if (n == ch) {
            refusedInUserArea += cp >= 0xE000 && cp <= 0xE757;
            continue;
        }
        normalised[ch] = n;
        EXPECT_TRUE(platform::FirstCharNotInCp932(n).empty()) << Hex(cp);
        const std::string back = Scalar("SELECT pg_temp.back(chr(" + std::to_string(cp) + "))");
        EXPECT_TRUE(back == n || back == "-") << Hex(cp) << " comes back as " << back;
        EXPECT_EQ(Scalar("SELECT public.sjis_ok('" + n + "')"), "t") << Hex(cp);
    }
    // The user-defined area has no code in the server's SJIS: refused, never changed.
    EXPECT_EQ(refusedInUserArea, 0xE757 - 0xE000 + 1);
    const std::map<std::string, std::string> expected = {
        {"¢", "￠"}, {"£", "￡"}, {"¥", "\\"}, {"¬", "￢"},  {"—", "―"},
        {"‖", "∥"},  {"‾", "~"},  {"−", "－"}, {"〜", "～"},
    };
    EXPECT_EQ(normalised, expected);
}

// A database checked under the older, looser rule may hold a look-alike (a 〜 stored as it was
// typed): the checks, loaded again, look at such rows once more, name them and guard the column
// instead of keeping a check that every update of the row would now fail.
TEST_F(TextRuleTest, ChecksLoadedAgainFindRowsTheOlderRuleLetIn) {
    ASSERT_EQ(State("CREATE OR REPLACE FUNCTION public.sjis_ok(t text) RETURNS boolean LANGUAGE "
                    "plpgsql IMMUTABLE STRICT AS $$ BEGIN PERFORM convert_to(t, 'SJIS'); RETURN "
                    "true; EXCEPTION WHEN OTHERS THEN RETURN false; END $$"),
              "");
    ASSERT_EQ(State("INSERT INTO mst_User (UserID, LoginID, Name) VALUES (90, 'p90', 'a〜b')"), "");
    std::ifstream in(DbDir() + "/textchecks.sql");
    std::stringstream checks;
    checks << in.rdbuf();
    ASSERT_EQ(State(checks.str()), "");
    EXPECT_EQ(Scalar("SELECT count(*) FROM pg_constraint WHERE conname = 'sjis_mst_user_name'"),
              "0");
    EXPECT_EQ(Scalar("SELECT count(*) FROM pg_trigger WHERE tgname = 'sjis_guard'"), "1");
    // The row stays writable; new look-alikes are refused; mended, the check comes back.
    EXPECT_EQ(State("UPDATE mst_User SET LoginID = 'p91' WHERE UserID = 90"), "");
    EXPECT_EQ(State("UPDATE mst_User SET Name = 'c〜' WHERE UserID = 90"), "23514");
    EXPECT_EQ(State("UPDATE mst_User SET Name = 'a～b' WHERE UserID = 90"), "");
    ASSERT_EQ(State(checks.str()), "");
    EXPECT_EQ(Scalar("SELECT count(*) FROM pg_constraint WHERE conname = 'sjis_mst_user_name' AND "
                     "convalidated"),
              "1");
    EXPECT_EQ(Scalar("SELECT count(*) FROM pg_trigger WHERE tgname = 'sjis_guard'"), "0");
}

}  // namespace
}  // namespace solvane::test
