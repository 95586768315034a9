#include "exercises/Countingparts.h"

#include <QFont>

static void InitCountingQrc() { Q_INIT_RESOURCE(counting); }

namespace client::counting {

void InitCountingResources() {
    static const bool done = [] {
        InitCountingQrc();
        return true;
    }();
    (void)done;
}

}  // namespace client::counting
