#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "tests/docs/Docscheck.h"

namespace fs = std::filesystem;
using namespace docscheck;

namespace {

const Sources &Tree() {
    static const Sources sources = ReadSources(SOLVANE_SOURCE_DIR);
    return sources;
}

std::vector<fs::path> Documents() {
    const fs::path root(SOLVANE_SOURCE_DIR);
    std::vector<fs::path> docs;
    for (const auto &entry : fs::directory_iterator(root))
        if (entry.path().extension() == ".md") docs.push_back(entry.path());
    for (const auto &entry : fs::recursive_directory_iterator(root / "docs"))
        if (entry.path().extension() == ".md") docs.push_back(entry.path());
    return docs;
}

std::string ReadAll(const fs::path &p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

// Every screen text the README and the guides quote is one the programs say, and every command
// they give exists with its options: a reader who follows them meets what they read.
TEST(Documents, EveryQuoteAndCommandHoldsAgainstTheTree) {
    std::size_t quotes = 0, commands = 0;
    std::set<std::string> guides;
    for (const fs::path &doc : Documents()) {
        const std::string text = ReadAll(doc);
        quotes += Quotes(text).size();
        commands += Commands(text).size();
        guides.insert(doc.filename().string());
        for (const Problem &p : Check(doc.filename().string(), text, Tree()))
            ADD_FAILURE() << p.document << ":" << p.line << ": " << p.what;
    }
    // The guides the readers are sent to are there, and the check read them.
    for (const char *guide :
         {"README.md", "README.ja.md", "staff-guide.ja.md", "backup-guide.ja.md",
          "home-guide.ja.md", "admin-guide.ja.md", "developers.md"})
        EXPECT_TRUE(guides.count(guide)) << guide << " is missing";
    EXPECT_GT(quotes, 200u);
    EXPECT_GT(commands, 30u);
}

// The check finds what a wrong guide would send a reader to; each row is one way a guide goes wrong
// (or right), written as a guide writes it.
TEST(Documents, TheCheckFindsAWrongQuoteOrCommand) {
    struct Row {
        const char *document;
        bool wrong;
    };
    const Row rows[] = {
        {"「ログイン」を押します。", false},
        {"「ユーザＩＤ」に入力します。", false},
        {"「ユーザーＩＤＸ」に入力します。", true},
        {"「データベースサーバー「…」に接続できません。」と出ます。", false},
        {"「データベースサーバー「…」に接続できませんでした。」と出ます。", true},
        {"Press \"ログイン\".", false},
        {"Press \"ろぐいんボタン\".", true},
        {"```\nscripts/run --serve 192.168.1.10 ZENTManager\n```", false},
        {"```\nscripts/run --servex 192.168.1.10 ZENTManager\n```", true},
        {"`scripts/pgcluster stop var/pg`", false},
        {"`scripts/pgcluster halt var/pg`", true},
        {"`scripts/nosuchtool start`", true},
        {"`read -rs code; printf '%s' \"$code\" | build/bin/solvane-hashpw`", false},
        {"`printf x | build/bin/solvane-nosuch`", true},
        {"`SOLVANE_JOBS=16 scripts/test`", false},
    };
    for (const Row &row : rows) {
        const auto problems = Check("planted", row.document, Tree());
        EXPECT_EQ(!problems.empty(), row.wrong) << row.document;
    }
}
