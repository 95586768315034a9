#pragma once
// A logged-in patient's client window, and a play screen walked through its
// pages as a patient goes (explanation, level, conditions, play, result).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>

#include "../client/screens_fixture.h"
#include "client/Cconfig.h"
#include "client/_formmain.h"
#include "client/content/Random.h"
#include "exercises/Registercounting.h"
#include "exercises/_formbaseplay.h"
#include "platform/MessageBox.h"
#include "tests/exercises/PersonPress.h"

// A patient logged in on a tablet; the window, the random source and the
// tablet mode are put back after each test.
class ClientWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        session = std::make_unique<screenstest::ClientSession>(screenstest::Mode::Tablet);
        client::RegisterCountingScreens();
        ASSERT_NO_FATAL_FAILURE(session->SetPatientLoggedIn());
    }
    void TearDown() override {
        main.reset();
        screenstest::Settle();
        client::CRandomGenerator::SetSource({});
        client::TabletMode = savedTabletMode;
        session.reset();
    }

    std::unique_ptr<screenstest::ClientSession> session;
    platform::ScopedMessageBoxRecorder boxes;
    std::unique_ptr<client::TFormMain> main;
    int32_t savedTabletMode = client::TabletMode;
};

// `look` sees each page, named by the screen and the page; `before` runs before each look.
inline void WalkPlayPages(client::TFormBasePlay* p, const std::string& name,
                          const std::function<void()>& before,
                          const std::function<void(const std::string&)>& look) {
    using screenstest::Settle;
    std::set<int> seen;
    for (int i = 0; i < 6 && !seen.count(p->Page); ++i) {
        seen.insert(p->Page);
        if (before) before();
        look(name + " page " + std::to_string(p->Page));
        if (p->Page == client::PAGE_EXPLAIN)
            exercisetest::Click(p->LabelButtonExplainNext);
        else if (p->Page == client::PAGE_LEVEL)
            exercisetest::Click(p->LabelButtonPlayStart2);
        else if (p->Page == client::PAGE_INPUT && p->LabelButtonPlayStart->isVisible())
            exercisetest::Click(p->LabelButtonPlayStart);
        else if (p->Page == client::PAGE_PLAY)
            p->RunFinished();  // the result page as the run's own end shows it
        Settle();
    }
}
