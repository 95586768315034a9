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

// A hold stops the timers it takes: they neither count down nor fire, those
// armed meanwhile included; let go, each fires after the time it had left.
TEST(OneShotTimer, AHeldTimerWaitsAndThenFiresAfterWhatItHadLeft) {
    StepTarget target;
    const int key = 0;
    const uint32_t a = SetOneShot(400, &target, kStep);
    RunFor(250);
    HoldOneShots(&key, [](const QObject*) { return true; });
    EXPECT_TRUE(IsOneShotHeld(a));
    const uint32_t b = SetOneShot(1, &target, kStep);
    EXPECT_TRUE(IsOneShotHeld(b));
    RunFor(500);
    EXPECT_TRUE(target.ids.empty()) << "nothing fired while held";
    EXPECT_EQ(PendingOneShots(), 2);
    ReleaseOneShots(&key);
    EXPECT_FALSE(IsOneShotHeld(a));
    RunFor(300);  // a had about 150 ms left, not its whole 400
    EXPECT_EQ(target.ids, (std::vector<uint32_t>{b, a}));
}

// A hold judges by the target: a QObject target by what it is, a plain one
// (which names no place) is taken by every hold. The test's fired timers
// pass a held one by.
TEST(OneShotTimer, AHoldTakesTheTimersOfItsPlaceAndThoseOfNone) {
    class ObjectTarget : public QObject, public StepTarget {};
    ObjectTarget mine, other;
    StepTarget plain;
    ScopedManualOneShots manual;
    const int key = 0;
    SetOneShot(10, &mine, kStep);
    SetOneShot(10, &other, kStep);
    SetOneShot(10, &plain, kStep);
    HoldOneShots(&key, [&mine](const QObject* t) { return !t || t == &mine; });
    const auto pending = manual.pending();
    ASSERT_EQ(pending.size(), 3u);
    EXPECT_TRUE(pending[0].Held);
    EXPECT_FALSE(pending[1].Held);
    EXPECT_TRUE(pending[2].Held);
    EXPECT_TRUE(manual.fireNext());
    EXPECT_FALSE(manual.fireNext()) << "the held ones wait";
    QCoreApplication::processEvents();
    EXPECT_EQ(other.ids.size(), 1u);
    EXPECT_TRUE(mine.ids.empty());
    ReleaseOneShots(&key);
    EXPECT_TRUE(manual.fireNext());
    EXPECT_TRUE(manual.fireNext());
    QCoreApplication::processEvents();
    EXPECT_EQ(mine.ids.size(), 1u);
    EXPECT_EQ(plain.ids.size(), 1u);
}
