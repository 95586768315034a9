#pragma once
// New keys are MAX + 1 read inside the inserting transaction; two writers
// that draw the same key cannot both commit, so the loser runs again.
#include "manager/shell/Dbaccess.h"

namespace manager {

template <class Fn>
void RunWithKeyRetry(CDatabase& db, Fn&& fn, int attempts = 4) {
    for (int i = 1;; ++i) {
        try {
            RunInTransaction(db, fn);
            return;
        } catch (const EDatabaseError& e) {
            if (e.SqlState() != "23505" || i >= attempts) throw;
        }
    }
}

}  // namespace manager
