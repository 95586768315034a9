/*
 * Checks the thread holder LThread: when a start is accepted, what a timed wait answers and what
 * its destructor does. Routines get their state through the pointer given to Start and report back
 * in atomics. A Gate keeps a routine blocked until the test releases it, so the running state is
 * tested without relying on sleeps.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <semaphore>

#include "fingerprint/LThread.h"

namespace {

struct Gate {
    // Starts at zero, so acquire blocks; a release that comes first is kept and lets the routine
    // straight through.
    std::binary_semaphore open{0};
    std::atomic<bool> ran{false};
};

uint32_t WaitAtGate(void* p) {
    auto* g = static_cast<Gate*>(p);
    g->open.acquire();
    g->ran = true;
    return 0;
}

uint32_t Nothing(void*) { return 0; }

// The routine sees the holder already holding its handle.
struct Probe {
    LThread* holder;
    // Stays -1 if the routine never ran, which differs from 0, a holder seen as not running.
    std::atomic<int> sawRunning{-1};
};
uint32_t CheckHeld(void* p) {
    auto* probe = static_cast<Probe*>(p);
    probe->sawRunning = probe->holder->IsRunning() ? 1 : 0;
    return 0;
}

}  // namespace

TEST(LThread, TimedWaitKeepsRunningThreadAndReleasesEndedOne) {
    Gate gate;
    LThread t;
    ASSERT_TRUE(t.Start(&WaitAtGate, &gate));
    EXPECT_FALSE(t.Wait(0));
    EXPECT_TRUE(t.IsRunning());
    EXPECT_FALSE(t.Wait(10));
    EXPECT_TRUE(t.IsRunning());
    gate.open.release();
    EXPECT_TRUE(t.Wait(-1));
    EXPECT_TRUE(gate.ran);
    EXPECT_FALSE(t.IsRunning());
    EXPECT_TRUE(t.Wait(0));  // nothing held
}

TEST(LThread, SecondStartRefusedUntilWaitedEvenWhenEnded) {
    LThread t;
    ASSERT_TRUE(t.Start(&Nothing, nullptr));
    EXPECT_FALSE(t.Start(&Nothing, nullptr));
    // The first routine ends soon; the holder still counts it until a wait.
    Gate gate;
    // Nobody releases this gate: a start accepted here would leave Wait(-1) below blocked.
    EXPECT_FALSE(t.Start(&WaitAtGate, &gate));
    EXPECT_TRUE(t.IsRunning());
    EXPECT_TRUE(t.Wait(-1));
    ASSERT_TRUE(t.Start(&Nothing, nullptr));
    EXPECT_TRUE(t.Wait(-1));
}

TEST(LThread, RoutineRunsOnlyAfterHandleIsHeldAndDestructorWaits) {
    Gate gate;
    Probe probe;
    {
        LThread t;
        probe.holder = &t;
        ASSERT_TRUE(t.Start(&CheckHeld, &probe));
        EXPECT_TRUE(t.Wait(-1));
        EXPECT_EQ(probe.sawRunning, 1);

        ASSERT_TRUE(t.Start(&WaitAtGate, &gate));
        gate.open.release();
    }  // destructor waits for the thread
    EXPECT_TRUE(gate.ran);
}
