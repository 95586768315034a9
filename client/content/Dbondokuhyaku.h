#pragma once
// The hundred classical poems (fourteen lines each) and their modern translations.
#include "client/content/Textlines.h"

namespace client {

class CDBOndokuHyaku {
public:
    explicit CDBOndokuHyaku(ContentConfig config = ContentConfig::Client) : Config(config) {}
    virtual ~CDBOndokuHyaku() = default;

    // 0 loaded; 1 unreadable; 2 wrong count of Texts; 3 wrong count of Meanings.
    int Load();

    CStringList Texts;
    CStringList Meanings;
    ContentConfig Config;
};

}  // namespace client
