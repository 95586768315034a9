#include "client/content/Dbondokuhyaku.h"

namespace client {

int CDBOndokuHyaku::Load() {
    static const CTwoListSource source{
        "./sysdata/Hyaku.txt", 1400, "./sysdata/HyakuYaku.txt", 100, 310, 311, true};
    return LoadTwoLists(source, Config, Texts, Meanings);
}

}  // namespace client
