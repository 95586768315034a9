/*
 * Holds a guide's text against the source tree and reports what does not match. ReadSources joins
 * the tree's source text into one string, and Check searches that string for the screen texts that
 * Quotes cuts out of a document. For the commands that Commands finds, Check looks up the tool
 * itself, then its options and first word. Nothing is shared between calls except the Sources
 * value the caller passes in, so ReadSources has to run first. An empty result from Check means
 * that every quote and command it looked up was found.
 */
#include "tests/docs/Docscheck.h"

#include <fstream>
#include <regex>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace docscheck {
namespace {

// A file that cannot be opened reads as an empty string; no error is raised.
std::string ReadAll(const fs::path &p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool IsSourceName(const fs::path &p, bool scriptFolder) {
    const std::string ext = p.extension().string();
    static const std::set<std::string> kinds{".cpp", ".h",   ".c",   ".sh",
                                             ".py",  ".sql", ".txt", ".in"};
    if (kinds.count(ext)) return true;
    // The scripts' entry points have no extension.
    return scriptFolder && ext.empty();
}

// Adjacent string literals are one text to the compiler, so "abc"<newline>  "def" reads abcdef.
// A line break inside a literal is where a box breaks its text; a guide quotes it on one line.
std::string JoinLiterals(const std::string &text) {
    // Matches from one literal's closing quote to the opening quote on the next line, so removing
    // it turns "abc", a line break and u8"def" into "abcdef". Literals side by side on one line do
    // not match.
    static const std::regex joined("\"[ \\t]*\\n[ \\t]*(QStringLiteral\\(|u8)?\"");
    // This is the backslash and the n as written in source code, not a real line break.
    static const std::regex breaks("\\\\n");
    return std::regex_replace(std::regex_replace(text, joined, ""), breaks, "");
}

std::string Trim(std::string s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    const auto last = s.find_last_not_of(" \t");
    return s.substr(first, last - first + 1);
}

bool HasNonAscii(const std::string &s) {
    // The unsigned type matters: where char is signed, bytes from 0x80 up are negative and the
    // comparison would never hold.
    for (unsigned char c : s)
        if (c >= 0x80) return true;
    return false;
}

// Each marker is several bytes long in UTF-8, so the scans compare whole strings and step by
// size().
const std::string kOpen = "「", kClose = "」", kEllipsis = "…";

std::vector<std::string> SplitWords(const std::string &s) {
    std::vector<std::string> words;
    std::istringstream in(s);
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

bool IsToolPath(const std::string &w) {
    // A folder or a pattern names no command.
    if (w.empty() || w.back() == '/' || w.find("…") != std::string::npos ||
        w.find('*') != std::string::npos)
        return false;
    for (const char *prefix : {"scripts/", "db/", "bench/", "build/bin/"})
        if (w.rfind(prefix, 0) == 0) return true;
    return false;
}

// Finds the word only where no letter, digit, underscore or hyphen touches it. So --serve is not
// found inside --servex, but a later occurrence standing alone still counts.
bool HasWord(const std::string &text, const std::string &word) {
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        auto wordChar = [](char c) {
            // The cast is needed because isalnum is undefined for negative values, which the bytes
            // of Japanese text can be.
            return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
        };
        const bool before = at == 0 || !wordChar(text[at - 1]);
        const std::size_t end = at + word.size();
        const bool after = end >= text.size() || !wordChar(text[end]);
        if (before && after) return true;
    }
    return false;
}

}  // namespace

bool Sources::HasFile(const std::string &relative) const {
    return fs::is_regular_file(root / relative);
}

std::string Sources::FileText(const std::string &relative) const {
    return ReadAll(root / relative);
}

Sources ReadSources(const fs::path &root) {
    Sources s;
    s.root = root;
    std::ostringstream all;
    // What a person meets: the programs, the administration, the scripts and the schema's messages.
    for (const char *folder :
         {"platform", "report", "fingerprint", "client", "exercises", "manager", "standalone",
          "backup", "texteditor", "admin", "scripts", "db", "bench"}) {
        // The list leaves out the tests and the guides, so a text that stands only there does not
        // count as one the programs say. A folder missing from the tree is passed over.
        const fs::path dir = root / folder;
        if (!fs::is_directory(dir)) continue;
        const bool scripts = std::string(folder) == "scripts" || std::string(folder) == "db";
        for (const auto &entry : fs::recursive_directory_iterator(dir)) {
            if (entry.is_regular_file() && (IsSourceName(entry.path(), scripts) ||
                                            entry.path().filename() == "CMakeLists.txt"))
                all << JoinLiterals(ReadAll(entry.path())) << '\n';
        }
    }
    // Check looks up build/bin/ programs by name in this same text, so the names in the top build
    // list have to be in it.
    all << ReadAll(root / "CMakeLists.txt");
    s.text = all.str();
    return s;
}

std::vector<Quote> Quotes(const std::string &document) {
    std::vector<Quote> quotes;
    int line = 1;
    // Each branch moves i on itself, because the steps differ in length.
    for (std::size_t i = 0; i < document.size();) {
        if (document[i] == '\n') {
            ++line;
            ++i;
            continue;
        }
        if (document.compare(i, kOpen.size(), kOpen) == 0) {
            // Brackets nest: 「サーバー「…」に接続できません。」 is one text.
            int depth = 0;
            // j looks ahead while i stays put, so a bracket that never closes costs only itself.
            std::size_t j = i;
            const int startLine = line;
            for (; j < document.size(); ++j) {
                // A quote has to close on its own line. Stopping here also leaves the line break
                // to the outer loop, which counts it.
                if (document[j] == '\n') break;
                if (document.compare(j, kOpen.size(), kOpen) == 0) {
                    ++depth;
                    j += kOpen.size() - 1;
                } else if (document.compare(j, kClose.size(), kClose) == 0) {
                    // Leaves j on the outermost closing bracket. For 「A「…」B」 the depth runs 1, 2,
                    // 1, 0 and the text kept is A「…」B.
                    if (--depth == 0) break;
                    j += kClose.size() - 1;
                }
            }
            if (j < document.size() && depth == 0) {
                quotes.push_back(
                    {startLine, document.substr(i + kOpen.size(), j - i - kOpen.size())});
                i = j + kClose.size();
                continue;
            }
            // Only the opening bracket is skipped, so in 「a「b」 with no second closing bracket, b
            // is still found as a quote.
            i += kOpen.size();
            continue;
        }
        if (document[i] == '"') {
            const std::size_t end = document.find_first_of("\"\n", i + 1);
            if (end != std::string::npos && document[end] == '"') {
                const std::string inside = document.substr(i + 1, end - i - 1);
                if (HasNonAscii(inside) && inside.find(kOpen) == std::string::npos)
                    quotes.push_back({line, inside});
                // Going on after the closing quote keeps it from being taken as the opening of the
                // next one.
                i = end + 1;
                continue;
            }
        }
        ++i;
    }
    return quotes;
}

std::vector<Command> Commands(const std::string &document) {
    std::vector<Command> commands;
    std::istringstream in(document);
    bool fenced = false;
    int line = 0;
    auto take = [&](const std::string &text) {
        // A line may hold several commands: a | b, a && b, a; b.
        static const std::regex between("\\|\\||&&|\\||;");
        // The -1 asks for the pieces between the separators. "printf x | build/bin/tool" gives two
        // pieces, and only the second starts with a tool path.
        for (std::sregex_token_iterator it(text.begin(), text.end(), between, -1), end; it != end;
             ++it) {
            std::vector<std::string> words = SplitWords(it->str());
            // VAR=value before the command is its environment.
            while (!words.empty() && words.front().find('=') != std::string::npos &&
                   words.front().find('/') == std::string::npos)
                words.erase(words.begin());
            if (!words.empty() && IsToolPath(words.front())) commands.push_back({line, words});
        }
    };
    for (std::string text; std::getline(in, text);) {
        ++line;
        // The fence line itself is never read as a command; it may be indented or carry a language
        // name.
        if (Trim(text).rfind("```", 0) == 0) {
            fenced = !fenced;
            continue;
        }
        if (fenced) {
            take(text);
            continue;
        }
        for (std::size_t at = text.find('`'); at != std::string::npos;) {
            const std::size_t end = text.find('`', at + 1);
            // A backtick without a partner ends the line's search; a span does not run on to the
            // next line.
            if (end == std::string::npos) break;
            take(text.substr(at + 1, end - at - 1));
            at = text.find('`', end + 1);
        }
    }
    return commands;
}

std::vector<Problem> Check(const std::string &name, const std::string &document,
                           const Sources &sources) {
    std::vector<Problem> problems;
    for (const Quote &q : Quotes(document)) {
        // "…" stands for what the program fills in; every piece around it is the program's own.
        std::size_t from = 0;
        bool whole = true;
        std::string missing;
        // After an ellipsis at the very end, from equals the size and the last piece is empty,
        // which passes.
        while (from <= q.text.size()) {
            std::size_t at = q.text.find(kEllipsis, from);
            const std::string piece =
                Trim(q.text.substr(from, at == std::string::npos ? std::string::npos : at - from));
            if (!piece.empty() && sources.text.find(piece) == std::string::npos) {
                whole = false;
                missing = piece;
                // One missing piece is enough, so a quote gives at most one problem.
                break;
            }
            if (at == std::string::npos) break;
            from = at + kEllipsis.size();
        }
        if (!whole)
            problems.push_back(
                {name, q.line,
                 "the programs never say 「" + q.text + "」 (not found: " + missing + ")"});
    }
    std::string adminText;
    if (fs::is_directory(sources.root / "admin"))
        for (const auto &entry : fs::recursive_directory_iterator(sources.root / "admin"))
            if (entry.is_regular_file()) adminText += ReadAll(entry.path());
    for (const Command &c : Commands(document)) {
        // Commands keeps only word lists that start with a tool path, so front() exists.
        const std::string &tool = c.words.front();
        std::string toolText;
        if (tool.rfind("build/bin/", 0) == 0) {
            const std::string target = tool.substr(std::string("build/bin/").size());
            if (!HasWord(sources.text, target)) {
                problems.push_back({name, c.line, "no program " + tool + " is built"});
                // With no such program there is nothing to hold the options against, so only this
                // one problem is reported.
                continue;
            }
            toolText = sources.text;
        } else {
            if (!sources.HasFile(tool)) {
                problems.push_back({name, c.line, "no tool " + tool + " in the tree"});
                continue;
            }
            // A script that hands its work to the administration program accepts what that accepts.
            toolText = sources.FileText(tool) + adminText;
        }
        for (std::size_t k = 1; k < c.words.size(); ++k) {
            std::string w = c.words[k];
            if (w.rfind("--", 0) == 0) {
                // An option's value is cut off before the search: --jobs=4 is looked up as --jobs.
                w = w.substr(0, w.find('='));
                if (!HasWord(toolText, w))
                    problems.push_back({name, c.line, tool + " takes no option " + w});
            } else if (k == 1 && std::regex_match(w, std::regex("[a-z][a-z-]*"))) {
                // Only the word right after the tool is tried as a command, and only if it is
                // small letters and hyphens. In "scripts/pgcluster stop var/pg", stop is looked up
                // and var/pg is not.
                if (!HasWord(toolText, w))
                    problems.push_back({name, c.line, tool + " has no command " + w});
            }
        }
    }
    return problems;
}

}  // namespace docscheck
