// The one run-value rule that the client's menu run and the manager's
// exchange both ask: one table of cases, menu items and runs.
#include <gtest/gtest.h>

#include <string>

#include "client/Dbplayparam.h"
#include "client/Runvalues.h"

using namespace client;

namespace {

TrainingRunRules Rules(bool kind1, bool level, bool speed, bool count, int levels, int speeds,
                       std::set<int> counts = {}, int minCount = 0, int maxCount = 0) {
    TrainingRunRules r;
    r.Group = true;
    r.Flag[0] = kind1;
    r.Flag[2] = level;
    r.Flag[3] = speed;
    r.Flag[4] = count;
    r.MinCount = minCount;
    r.MaxCount = maxCount;
    if (kind1)
        for (int k = 1; k <= 7; ++k) AddTrainingPara(r, 1, k, false);
    for (int l = 1; l <= levels; ++l) AddTrainingPara(r, 3, l, false);
    for (int s = 1; s <= speeds; ++s) AddTrainingPara(r, 4, s, false);
    for (int c : counts) AddTrainingPara(r, 5, c, false);
    return r;
}

RunConditionValues V(int id, int kind1, int level, int speed, int count, int loop = 1,
                     int condition = 0, int upLevel = 0, int upSpeed = 0) {
    RunConditionValues v;
    v.TrainingID = id;
    v.Kind1 = kind1;
    v.Level = level;
    v.Speed = speed;
    v.Count = count;
    v.Loop = loop;
    v.LoopCondition = condition;
    v.LevelupLevel = upLevel;
    v.LevelupSpeed = upSpeed;
    return v;
}

RunOutcomeValues O(int right, int wrong = 0, int unanswered = 0, int ms = 30000, int seconds = 0) {
    return {seconds, ms, right, unanswered, wrong};
}

std::string First(const std::vector<RunValueFault>& faults) {
    return faults.empty() ? std::string() : faults.front().Name;
}

}  // namespace

TEST(RunValues, MenuItemsAndRunsCarryOnlyWhatTheirTrainingOffers) {
    // 計算: kinds 1-7, levels 1-20 (21 retired), named counts 10/20/30/50/100.
    TrainingRunRules calc = Rules(true, true, false, true, 20, 0, {10, 20, 30, 50, 100});
    AddTrainingPara(calc, 3, 21, true);
    // ことわざ: a count typed freely, 1-50; nothing else.
    const TrainingRunRules proverbs = Rules(false, false, false, true, 0, 0, {}, 1, 50);
    // 丸を数える: levels and speeds 1-10, named counts 5-30.
    const TrainingRunRules circles = Rules(false, true, true, true, 10, 10, {5, 10, 15, 20, 30});
    // 100 まで数える: speeds 1-3, no level axis of its own.
    const TrainingRunRules hundred = Rules(false, false, true, false, 0, 3);
    // かなひろい: its count is the targets of the text.
    const TrainingRunRules kana = Rules(true, false, true, false, 0, 5);
    TrainingRunRules hidden = proverbs;  // GroupFlg false: no menu offers it
    hidden.Group = false;

    struct Case {
        const char* what;
        const TrainingRunRules* rules;  // null: no such training
        RunConditionValues v;
        bool run;
        RunOutcomeValues o;
        const char* fault;  // the first value named, as the screens name it
    } cases[] = {
        {"calc item", &calc, V(4, 1, 1, 0, 10), false, {}, ""},
        {"calc item at every top", &calc, V(4, 7, 20, 0, 100, 10, 100, 19), false, {}, ""},
        {"unknown training", nullptr, V(99, 0, 0, 0, 0), false, {}, "トレーニング"},
        {"unknown training's run", nullptr, V(99, 0, 0, 0, 0), true, O(0), "トレーニング"},
        {"not offered in menus", &hidden, V(13, 0, 0, 0, 10), false, {}, "トレーニング"},
        {"kind 0 where the training has kinds", &calc, V(4, 0, 1, 0, 10), false, {}, "種類１"},
        {"kind 8", &calc, V(4, 8, 1, 0, 10), false, {}, "種類１"},
        {"level 2147483647", &calc, V(4, 1, 2147483647, 0, 10), false, {}, "難易度"},
        {"level -1", &calc, V(4, 1, -1, 0, 10), false, {}, "難易度"},
        {"retired level on an item", &calc, V(4, 1, 21, 0, 10), false, {}, "難易度"},
        {"retired level on a run", &calc, V(4, 1, 21, 0, 10), true, O(10), ""},
        // A condition the training does not use never keeps an item from running (百人一首
        // stored with a speed of 99 and a kind2 of 7); a run records 0 there.
        {"speed where there is none", &calc, V(4, 1, 1, 3, 10), false, {}, ""},
        {"speed 99 where there is none", &calc, V(4, 1, 1, 99, 10), false, {}, ""},
        {"speed on a run where there is none", &calc, V(4, 1, 1, 3, 10), true, O(10), "速度"},
        {"kind1 on a training without kinds", &circles, V(2, 7, 1, 1, 5), false, {}, ""},
        {"count not named", &calc, V(4, 1, 1, 0, 15), false, {}, "問題数"},
        {"count 2147483647", &calc, V(4, 1, 1, 0, 2147483647), false, {}, "問題数"},
        {"free count 1 and 50", &proverbs, V(13, 0, 0, 0, 50), false, {}, ""},
        {"free count 0", &proverbs, V(13, 0, 0, 0, 0), false, {}, "問題数"},
        {"free count 51", &proverbs, V(13, 0, 0, 0, 51), false, {}, "問題数"},
        {"count without its flag", &hundred, V(3, 0, 0, 2, 5), false, {}, ""},
        {"loop 0 on an item", &calc, V(4, 1, 1, 0, 10, 0), false, {}, "繰返し回数"},
        {"loop 11", &calc, V(4, 1, 1, 0, 10, 11), false, {}, "繰返し回数"},
        {"condition 101", &calc, V(4, 1, 1, 0, 10, 2, 101), false, {}, "繰返し条件"},
        {"level step past the range",
         &calc,
         V(4, 1, 1, 0, 10, 2, 0, -20),
         false,
         {},
         "繰返し時増加レベル"},
        {"speed step without speeds", &calc, V(4, 1, 1, 0, 10, 2, 0, 0, 1), false, {}, ""},
        {"speed step past the range",
         &circles,
         V(2, 0, 1, 1, 5, 2, 0, 0, 10),
         false,
         {},
         "繰返し時増加速度"},
        // 100 まで数える: a menu item's level 1-3 is its pause, and its runs keep it.
        {"pause level 1", &hundred, V(3, 0, 1, 2, 0), false, {}, ""},
        {"pause level 3", &hundred, V(3, 0, 3, 3, 0), false, {}, ""},
        {"pause level 4", &hundred, V(3, 0, 4, 3, 0), false, {}, "難易度"},
        {"paused run", &hundred, V(3, 0, 2, 1, 100), true, O(0, 0, 0, 200000), ""},
        {"the level is not a pause elsewhere, nor used",
         &proverbs,
         V(13, 0, 1, 0, 10),
         false,
         {},
         ""},
        {"the level is not a pause on a run elsewhere", &proverbs, V(13, 0, 1, 0, 10), true, O(10),
         "難易度"},
        // Runs: a looped item's count covers its loops; answers within it.
        {"looped run", &circles, V(2, 0, 10, 10, 300, 10), true, O(200, 100), ""},
        {"run count past its loops", &circles, V(2, 0, 10, 10, 301, 10), true, O(0), "問題数"},
        {"answers fill the count", &calc, V(4, 1, 1, 0, 10), true, O(7, 2, 1), ""},
        {"answers past the count", &calc, V(4, 1, 1, 0, 10), true, O(8, 2, 1), "正解数"},
        {"right past the count", &calc, V(4, 1, 1, 0, 10), true, O(11), "正解数"},
        {"negative unanswered", &calc, V(4, 1, 1, 0, 10), true, O(1, 0, -1), "未回答数"},
        {"wrong touches past the count", &kana, V(19, 1, 0, 2, 12), true, O(12, 40), ""},
        {"kana hits past the count", &kana, V(19, 1, 0, 2, 12), true, O(13, 0), "正解数"},
        {"a day", &calc, V(4, 1, 1, 0, 10), true, O(10, 0, 0, 86400000), ""},
        {"longer than a day", &calc, V(4, 1, 1, 0, 10), true, O(10, 0, 0, 86400001), "消費時間"},
        {"2147483647 ms", &calc, V(4, 1, 1, 0, 10), true, O(10, 0, 0, 2147483647), "消費時間"},
        {"negative time", &calc, V(4, 1, 1, 0, 10), true, O(10, 0, 0, -1), "消費時間"},
        {"training seconds past a day", &calc, V(4, 1, 1, 0, 10), true, O(10, 0, 0, 1000, 86401),
         "トレーニング時間"},
    };
    for (const Case& c : cases) {
        const auto faults = c.run ? RunFaults(c.rules, c.v, c.o) : MenuItemFaults(c.rules, c.v);
        EXPECT_EQ(First(faults), c.fault) << c.what;
        for (const RunValueFault& f : faults) {
            EXPECT_FALSE(f.Field.empty()) << c.what;
            EXPECT_FALSE(f.Why.empty()) << c.what;
        }
    }
    // Every failing value is named, not only the first.
    EXPECT_EQ(MenuItemFaults(&calc, V(4, 0, 0, 1, 0, 0)).size(), 4u);
}

// A wrong answer is a question except where the catalogue's score takes the
// wrong touches off the right ones: there they are not bounded by the count.
TEST(RunValues, WrongAnswersAreQuestionsUnlessTheScoreCountsWrongTouches) {
    for (const TrainingDefinition& t : TrainingCatalogue) {
        SCOPED_TRACE(t.Key);
        TrainingRunRules any;
        any.Group = true;
        RunConditionValues v;
        v.TrainingID = t.TrainingID;
        v.Count = 10;
        v.Loop = 1;
        const auto faults = RunFaults(&any, v, O(0, 11));
        const bool touches = t.ScoreMode == SCORE_CORRECT_MINUS_WRONG;
        EXPECT_EQ(First(faults), touches ? "" : "正解数");
    }
}
