#include "client/content/Dbondokukotowaza.h"

namespace client {

int CDBOndokuKotowaza::Load() {
    static const CTwoListSource source{
        "./sysdata/kotowaza.txt", 1500, "./sysdata/kotowazaYaku.txt", 500, 300, 301, true};
    return LoadTwoLists(source, Config, Texts, Meanings);
}

}  // namespace client
