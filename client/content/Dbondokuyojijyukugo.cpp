#include "client/content/Dbondokuyojijyukugo.h"

namespace client {

int CDBOndokuYojijyukugo::Load() {
    static const CTwoListSource source{
        "./sysdata/yojijyukugo.txt", 3000, "./sysdata/yojijyukugoYaku.txt", 1000, 340, 341, false};
    return LoadTwoLists(source, Config, Texts, Meanings);
}

}  // namespace client
