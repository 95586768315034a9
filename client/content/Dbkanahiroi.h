#pragma once
// The six texts of the kana-picking exercise, one line each (line Kind1 - 1).
#include "client/content/Textlines.h"

namespace client {

class CDBKanahiroi {
public:
    explicit CDBKanahiroi(ContentConfig config = ContentConfig::Client) : Config(config) {}
    virtual ~CDBKanahiroi() = default;

    // 0 loaded; 1 unreadable; 2 not exactly six lines.
    int Load();

    CStringList Texts;
    ContentConfig Config;
};

}  // namespace client
