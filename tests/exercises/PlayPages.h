#pragma once
// A play screen walked through its pages as a patient goes (explanation, level,
// conditions, play, result), each page seen once.
#include <functional>
#include <set>
#include <string>

#include "../client/screens_fixture.h"
#include "exercises/_formbaseplay.h"

// `look` sees each page, named by the screen and the page; `before` runs before each look.
inline void WalkPlayPages(client::TFormBasePlay* p, const std::string& name,
                          const std::function<void()>& before,
                          const std::function<void(const std::string&)>& look) {
    using screenstest::Click;
    using screenstest::Settle;
    std::set<int> seen;
    for (int i = 0; i < 6 && !seen.count(p->Page); ++i) {
        seen.insert(p->Page);
        if (before) before();
        look(name + " page " + std::to_string(p->Page));
        if (p->Page == client::PAGE_EXPLAIN)
            Click(p->LabelButtonExplainNext);
        else if (p->Page == client::PAGE_LEVEL)
            Click(p->LabelButtonPlayStart2);
        else if (p->Page == client::PAGE_INPUT && p->LabelButtonPlayStart->isVisible())
            Click(p->LabelButtonPlayStart);
        else if (p->Page == client::PAGE_PLAY)
            p->ShowResult(false);
        Settle();
    }
}
