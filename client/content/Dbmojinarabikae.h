#pragma once
// Word lists of the letter-ordering exercise: Words[n - 3] holds words of n kana (n = 3 ... 7).
#include <array>

#include "client/content/Textlines.h"

namespace client {

class CDBMojiNarabikae {
public:
    static constexpr int MinLetters = 3;
    static constexpr int MaxLetters = 7;

    explicit CDBMojiNarabikae(ContentConfig config = ContentConfig::Client) : Config(config) {}
    virtual ~CDBMojiNarabikae() = default;

    // 0 loaded; 1 unreadable; 2 some list is empty.
    int Load();

    std::array<CStringList, MaxLetters - MinLetters + 1> Words;
    ContentConfig Config;
};

}  // namespace client
