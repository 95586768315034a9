#include "client/content/Dbkanahiroi.h"

namespace client {

int CDBKanahiroi::Load() { return LoadOneList("./sysdata/kanahiroi.txt", 6, 330, Config, Texts); }

}  // namespace client
