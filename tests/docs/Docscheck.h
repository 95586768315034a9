#pragma once
// Reads the documents as a reader follows them: the screen texts they quote and the commands they
// give, each held against the programs' sources.
#include <filesystem>
#include <string>
#include <vector>

namespace docscheck {

struct Problem {
    std::string document;
    int line = 0;
    std::string what;
};

// Everything the programs and scripts say or accept, read once from the tree.
struct Sources {
    std::string text;  // every source file, joined
    std::filesystem::path root;
    bool HasFile(const std::string &relative) const;
    std::string FileText(const std::string &relative) const;
};

Sources ReadSources(const std::filesystem::path &root);

// The quotes 「…」 of a document (and "…" that hold Japanese), each with its line.
struct Quote {
    int line = 0;
    std::string text;
};
std::vector<Quote> Quotes(const std::string &document);

// The commands of a document: lines of its code blocks and code spans that start with a tool of
// the tree (scripts/, db/, bench/, build/bin/).
struct Command {
    int line = 0;
    std::vector<std::string> words;
};
std::vector<Command> Commands(const std::string &document);

std::vector<Problem> Check(const std::string &name, const std::string &document,
                           const Sources &sources);

}  // namespace docscheck
