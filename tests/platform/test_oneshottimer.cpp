#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <vector>

#include "platform/OneShotTimer.h"

using namespace platform;

namespace {

constexpr unsigned kStep = WM_USER_BASE + 100;

class StepTarget : public MessageTarget {
public:
    void WndProc(WindowMessage& msg) override {
        if (msg.id == kStep) ids.push_back(static_cast<uint32_t>(msg.wParam));
    }
    std::vector<uint32_t> ids;
};

void RunFor(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

}  // namespace

TEST(OneShotTimer, FiresOnceWithItsIdAndAKilledOneNever) {
    StepTarget target;
    const uint32_t a = SetOneShot(5, &target, kStep);
    const uint32_t b = SetOneShot(5, &target, kStep);
    EXPECT_NE(a, 0u);
    EXPECT_NE(a, b);
    KillOneShot(b);
    EXPECT_EQ(PendingOneShots(), 1);
    RunFor(60);
    EXPECT_EQ(target.ids, std::vector<uint32_t>{a});
    EXPECT_EQ(PendingOneShots(), 0);
    KillOneShot(a);  // already fired: nothing
    const uint32_t c = SetOneShot(1, &target, kStep);
    EXPECT_GT(c, b);  // ids are never reused
    KillOneShot(c);
}

TEST(OneShotTimer, ManualModeHoldsTimersUntilTheTestFiresThem) {
    StepTarget target;
    ScopedManualOneShots manual;
    const uint32_t a = SetOneShot(40, &target, kStep);
    const uint32_t b = SetOneShot(2000, &target, kStep);
    ASSERT_EQ(manual.pending().size(), 2u);
    EXPECT_EQ(manual.pending()[1].DelayMs, 2000u);
    KillOneShot(a);
    EXPECT_TRUE(manual.fireNext());
    EXPECT_FALSE(manual.fireNext());
    QCoreApplication::processEvents();
    EXPECT_EQ(target.ids, std::vector<uint32_t>{b});
}
