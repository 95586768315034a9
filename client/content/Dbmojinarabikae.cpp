#include "client/content/Dbmojinarabikae.h"

#include <functional>

namespace client {

int CDBMojiNarabikae::Load() {
    auto loadAll = [this](const std::function<CStringList(int)>& load) {
        int code = 0;
        for (int n = MinLetters; n <= MaxLetters && code == 0; ++n) {
            CStringList& list = Words[n - MinLetters];
            list.clear();
            try {
                list = load(n);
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
