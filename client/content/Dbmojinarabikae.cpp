#include "client/content/Dbmojinarabikae.h"

#include <algorithm>
#include <functional>

namespace client {

namespace {

size_t CharacterCount(const std::string& utf8) {
    return static_cast<size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

}  // namespace

int CDBMojiNarabikae::Load() {
    auto loadAll = [this](const std::function<CStringList(int)>& load) {
        int code = 0;
        for (int n = MinLetters; n <= MaxLetters && code == 0; ++n) {
            CStringList& list = Words[n - MinLetters];
            list.clear();
            try {
                list = load(n);
                // The exercise puts letter i of the word on its slots; a word of another
                // length would read past its end or show a cut word as the answer.
                std::erase_if(list, [n](const std::string& word) {
                    return CharacterCount(word) != static_cast<size_t>(n);
                });
                if (list.empty()) code = 2;
            } catch (const std::exception& e) {
                NoteIfNotCp932(e);
                code = 1;
            }
        }
        return code;
    };
    const int code = loadAll(
        [](int n) { return LoadLinesFromFile("./sysdata/word" + std::to_string(n) + ".txt"); });
    if (code == 0 || Config == ContentConfig::Standalone) return code;
    // All five lists come from the built-in data, also those whose files were fine.
    return loadAll([](int n) { return LoadLinesFromResource(320 + (n - MinLetters)); });
}

}  // namespace client
