#include "standalone/Dbmain.h"

#include <functional>
#include <utility>

namespace holm {

CDBMain::CDBMain(std::string baseDirectory) : User(std::move(baseDirectory)) {}

int CDBMain::OpenAll() {
    FailedStep.clear();
    const std::pair<const char*, std::function<int()>> steps[] = {
        {"user", [this] { return User.OpenUser(LocalUserID); }},
        {"kotowaza", [this] { return Kotowaza.Load(); }},
        {"hyaku", [this] { return Hyaku.Load(); }},
        {"reibun", [this] { return Reibun.Open(1); }},
        {"dokusyo", [this] { return Dokusyo.Open(2); }},
        {"kanahiroi", [this] { return Kanahiroi.Load(); }},
        {"word", [this] { return MojiNarabikae.Load(); }},
        {"yojijyukugo", [this] { return Yojijyukugo.Load(); }},
    };
    for (const auto& [name, step] : steps) {
        int r = 0;
        try {
            r = step();
        } catch (const std::exception&) {
            r = 1;  // a store that throws counts as unreadable
        }
        if (r != 0) {
            FailedStep = name;
            return r;
        }
    }
    return 0;
}

}  // namespace holm
