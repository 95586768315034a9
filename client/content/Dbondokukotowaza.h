#pragma once
// Proverbs (three lines each: number, text, reading) and their meanings.
#include "client/content/Textlines.h"

namespace client {

class CDBOndokuKotowaza {
public:
    explicit CDBOndokuKotowaza(ContentConfig config = ContentConfig::Client) : Config(config) {}
    virtual ~CDBOndokuKotowaza() = default;

    // 0 loaded; 1 unreadable; 2 wrong count of Texts; 3 wrong count of Meanings.
    int Load();

    CStringList Texts;
    CStringList Meanings;
    ContentConfig Config;
};

}  // namespace client
