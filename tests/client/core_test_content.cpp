// Stopwatch, random drawing, sounds and the font-smoothing holder.
#include <gtest/gtest.h>

#include <QFile>
#include <deque>
#include <set>
#include <vector>

#include "client/content/Commonresource.h"
#include "client/content/Random.h"
#include "client/content/Systemparaminfo.h"
#include "client/content/Timecount.h"
#include "platform/Clock.h"

using namespace client;

TEST(TimeCount, StopStartResume) {
    // The clock starts 256 ticks below the 32-bit limit, so the first advance of 700 carries it
    // past zero to 444. Only an unsigned difference, 444 minus 0xFFFFFF00, still gives 700.
    platform::ScopedFakeClock clock(0xFFFFFF00u);  // wraps during the run
    CTimeCount watch;
    EXPECT_EQ(watch.Stop(), 0u);
    watch.Start();
    clock.advance(700);
    EXPECT_EQ(watch.Stop(), 700u);
    clock.advance(5000);
    EXPECT_EQ(watch.Stop(), 700u);  // a stopped watch returns its total again
    // Resume keeps the 700 already counted and leaves out the 5000 that passed while stopped. The
    // second Resume must not restart the running interval: 700 + 300 + 200 gives 1200, while a
    // restart would lose the 300 and give 900.
    watch.Resume();
    clock.advance(300);
    watch.Resume();  // running: left alone
    clock.advance(200);
    EXPECT_EQ(watch.Stop(), 1200u);
    watch.Start();  // a start forgets the total
    clock.advance(50);
    EXPECT_EQ(watch.Stop(), 50u);
    watch.Reset();
    EXPECT_EQ(watch.Stop(), 0u);
}

// Feeds the drawer a scripted sequence, so repeats can be forced.
class ScriptedRandom : public ::testing::Test {
protected:
    void SetUp() override {
        // The source is static and so shared by every generator. It counts each draw, which lets
        // the tests tell a redrawn value from one taken at once.
        CRandomGenerator::SetSource([this](int n) {
            ++draws;
            // With the script used up, the largest value of the range comes back, which is 0 for a
            // range of one.
            if (script.empty()) return n - 1;
            const int v = script.front();
            script.pop_front();
            return v % n;
        });
    }
    // The installed function holds this fixture's address, so it has to go before the fixture
    // does; later tests draw from the real source.
    void TearDown() override { CRandomGenerator::SetSource(nullptr); }
    std::deque<int> script;
    int draws = 0;
    CRandomGenerator generator;
};

TEST_F(ScriptedRandom, OneValueNeverLoops) {
    // A range of one has no other value to switch to, so the repeat is accepted at the first draw:
    // 20 calls, 20 draws.
    CRandomEx ex(&generator, 10, false);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(ex.Random(1), 0);
    EXPECT_EQ(draws, 20);
}

TEST_F(ScriptedRandom, AvoidsTheLastNMinusOneValues) {
    CRandomEx ex(&generator, 10, false);
    // Seven entries serve four calls, which use 1, 1, 3 and 2 of them. The draw count at the end
    // proves that no call took more or fewer.
    script = {0, 1, /* 0,1 repeat */ 0, 1, 2, /* then */ 2, 0};
    EXPECT_EQ(ex.Random(3), 0);
    EXPECT_EQ(ex.Random(3), 1);
    EXPECT_EQ(ex.Random(3), 2);  // 0 and 1 were redrawn
    EXPECT_EQ(ex.Random(3), 0);  // 2 and 1 avoided, 0 allowed again
    EXPECT_EQ(draws, 7);
}

TEST_F(ScriptedRandom, HundredthDrawIsTakenEvenIfItRepeats) {
    CRandomEx ex(&generator, 10, false);
    script = {4};
    EXPECT_EQ(ex.Random(5), 4);
    // The last value was 4, so 99 of these draws are refused and the hundredth ends the search.
    // The counter is cleared first because the opening call has drawn once already.
    script.assign(100, 4);
    draws = 0;
    EXPECT_EQ(ex.Random(5), 4);
    EXPECT_EQ(draws, 100);
}

TEST_F(ScriptedRandom, OnlyTheHistorySizeIsRemembered) {
    // With room for two values, the third call pushes out the 0. The range of 10 would otherwise
    // allow nine values to be avoided, so here the history size is the limit.
    CRandomEx ex(&generator, 2, false);
    script = {0, 1, 2, /* 0 allowed: only 1,2 remembered */ 0};
    ex.Random(10);
    ex.Random(10);
    ex.Random(10);
    draws = 0;
    EXPECT_EQ(ex.Random(10), 0);
    EXPECT_EQ(draws, 1);
    EXPECT_EQ(ex.Stored(), 2u);
}

TEST(RandomEx, NeverRepeatsItsRecentHistory) {
    CRandomGenerator generator;
    // The history could hold ten values, but a range of three leaves only two to avoid. Each value
    // must therefore differ from both before it.
    CRandomEx ex(&generator, 10, false);
    std::vector<int> seen;
    for (int i = 0; i < 2000; ++i) {
        const int v = ex.Random(3);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 3);
        const size_t n = seen.size();
        if (n >= 1) {
            ASSERT_NE(v, seen[n - 1]);
        }
        if (n >= 2) {
            ASSERT_NE(v, seen[n - 2]);
        }
        seen.push_back(v);
    }
}

TEST(RandomEx, AutoClearDealsDecks) {
    CRandomGenerator generator;
    // With the last argument true, the history empties once all five values have been dealt. Each
    // run of five is then a complete set, and nothing is carried into the next.
    CRandomEx ex(&generator, 10, true);
    for (int deck = 0; deck < 200; ++deck) {
        std::set<int> values;
        for (int i = 0; i < 5; ++i) values.insert(ex.Random(5));
        ASSERT_EQ(values, (std::set<int>{0, 1, 2, 3, 4})) << "deck " << deck;
        ASSERT_EQ(ex.Stored(), 0u);
    }
}

TEST(RandomGenerator, RangeAndEmptyRange) {
    CRandomGenerator generator;
    // A zero or negative range must answer 0 and not reach a remainder by zero.
    EXPECT_EQ(generator.Random(0), 0);
    EXPECT_EQ(generator.Random(-3), 0);
    std::set<int> values;
    for (int i = 0; i < 500; ++i) {
        const int v = generator.Random(4);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 4);
        values.insert(v);
    }
    EXPECT_EQ(values.size(), 4u);
}

namespace {

struct WavInfo {
    int format = 0, channels = 0, rate = 0, bits = 0;
    double seconds = 0;
};

// A resource that can't be opened or isn't a wave file gives an all-zero result, which the
// caller's expectations then reject.
WavInfo ReadWav(const char* resource) {
    QFile f(QString::fromLatin1(resource));
    WavInfo info;
    if (!f.open(QIODevice::ReadOnly)) return info;
    const QByteArray b = f.readAll();
    // Each byte passes through uint8_t because char may be signed; a byte of 0x80 would otherwise
    // turn negative and spoil the higher bits. The lambdas check no bounds, so the size test below
    // must come before their first use.
    auto u16 = [&](int at) { return int(uint8_t(b[at])) | int(uint8_t(b[at + 1])) << 8; };
    auto u32 = [&](int at) { return uint32_t(u16(at)) | uint32_t(u16(at + 2)) << 16; };
    if (b.size() < 44 || b.left(4) != "RIFF" || b.mid(8, 4) != "WAVE") return info;
    int at = 12;
    uint32_t dataBytes = 0;
    // Chunks are walked by their stated length, so the sound data is found even when other chunks
    // stand before it. The 8 covers the chunk's name and length.
    while (at + 8 <= b.size()) {
        const QByteArray id = b.mid(at, 4);
        const uint32_t len = u32(at + 4);
        if (id == "fmt ") {
            info.format = u16(at + 8);
            info.channels = u16(at + 10);
            info.rate = int(u32(at + 12));
            info.bits = u16(at + 22);
        } else if (id == "data") {
            dataBytes = len;
        }
        at += 8 + int(len);
    }
    // The divisor is bytes per second: 8000 * 16 / 8 * 1 is 16000, so 24000 bytes last 1.5
    // seconds. The check keeps a missing format chunk from dividing by zero.
    if (info.rate && info.bits && info.channels)
        info.seconds = double(dataBytes) / (info.rate * info.bits / 8 * info.channels);
    return info;
}

}  // namespace

TEST(CommonResource, SoundsAreShortMonoPcmAt8kHz) {
    struct Case {
        const char* resource;
        double seconds;
    } cases[] = {{CorrectSoundResource, 1.5}, {WrongSoundResource, 0.5}};
    for (const Case& c : cases) {
        const WavInfo w = ReadWav(c.resource);
        SCOPED_TRACE(c.resource);
        EXPECT_EQ(w.format, 1);  // PCM
        EXPECT_EQ(w.channels, 1);
        EXPECT_EQ(w.rate, 8000);
        EXPECT_EQ(w.bits, 16);
        EXPECT_NEAR(w.seconds, c.seconds, 0.1);
    }
}

TEST(CommonResource, PlayingWithoutADeviceIsSilentNotAnError) {
    PlayResultSound(true);
    PlayResultSound(false);  // cuts off the first
    StopResultSound();
    SUCCEED();
}

TEST(SystemParamInfo, RemembersTheFirstValueAndRestoresIt) {
    int desktop = 0;
    int sets = 0;
    // The pair is the reader, then the writer. Both work on a local variable, so the real desktop
    // is not touched and each write is counted.
    CSystemParamInfo::SetAccess({[&](int& v) {
                                     v = desktop;
                                     return true;
                                 },
                                 [&](int v) {
                                     ++sets;
                                     desktop = v;
                                     return true;
                                 }});
    {
        // The inner block matters: the old value is put back when the holder is destroyed, which
        // the check after the block relies on.
        CSystemParamInfo info;
        EXPECT_TRUE(info.SetFontSmoothing(1));
        EXPECT_EQ(desktop, 1);
        EXPECT_EQ(info.Changed, 1);
        EXPECT_EQ(info.OldValue, 0);
        EXPECT_TRUE(info.SetFontSmoothing(1));  // already on: nothing set
        EXPECT_EQ(sets, 1);
        // A second change goes from 1 to 2, but the value to restore stays 0. Remembering 1 here
        // would leave the desktop changed afterwards.
        EXPECT_TRUE(info.SetFontSmoothing(2));
        EXPECT_EQ(info.OldValue, 0);  // still the first value
    }
    EXPECT_EQ(desktop, 0);

    // An unreadable setting changes nothing.
    CSystemParamInfo::SetAccess({[](int&) { return false; },
                                 [&](int) {
                                     ++sets;
                                     return true;
                                 }});
    sets = 0;
    {
        CSystemParamInfo info;
        EXPECT_FALSE(info.SetFontSmoothing(1));
        EXPECT_EQ(info.Changed, 0);
    }
    EXPECT_EQ(sets, 0);
    // The lambdas refer to this test's locals, so they are removed before the test ends.
    CSystemParamInfo::SetAccess({});

    // On this platform the holder leaves the desktop's setting alone.
    CSystemParamInfo real;
    EXPECT_TRUE(real.SetFontSmoothing(1));
    EXPECT_EQ(real.Changed, 0);
}
