#pragma once
// Four-character idioms (three lines each: number, characters, reading) and their meanings.
#include "client/content/Textlines.h"

namespace client {

class CDBOndokuYojijyukugo {
public:
    explicit CDBOndokuYojijyukugo(ContentConfig config = ContentConfig::Client) : Config(config) {}
    virtual ~CDBOndokuYojijyukugo() = default;

    // 0 loaded; 1 unreadable; 2 wrong count of Texts; 3 wrong count of Meanings.
    int Load();

    CStringList Texts;
    CStringList Meanings;
    ContentConfig Config;
};

}  // namespace client
