#include "client/Runvalues.h"

#include <algorithm>

#include "client/Runvaluesload.h"

namespace client {

// The loader's two statements; a flag left NULL is off, as the item dialog
// shows it, and a row whose Deleted is NULL was never retired.
const char* const kTrainingRulesSelect =
    "SELECT TrainingID, COALESCE(GroupFlg, false) AS GroupFlg, "
    "COALESCE(Kind1Flg, false) AS Kind1Flg, "
    "COALESCE(Kind2Flg, false) AS Kind2Flg, "
    "COALESCE(LevelFlg, false) AS LevelFlg, "
    "COALESCE(SpeedFlg, false) AS SpeedFlg, "
    "COALESCE(CountFlg, false) AS CountFlg, "
    "COALESCE(MinCount, 0) AS MinCount, COALESCE(MaxCount, 0) AS MaxCount FROM mst_Training";
const char* const kTrainingParaSelect =
    "SELECT TrainingID, ParaAttribute, No, COALESCE(Deleted, false) AS Deleted "
    "FROM mst_TrainingPara";

std::map<int32_t, TrainingRunRules> LoadTrainingRunRules(const RuleRowReader& read) {
    static const std::vector<RuleColumn> trainingColumns = {
        {"TrainingID"},     {"GroupFlg", true}, {"Kind1Flg", true},
        {"Kind2Flg", true}, {"LevelFlg", true}, {"SpeedFlg", true},
        {"CountFlg", true}, {"MinCount"},       {"MaxCount"}};
    static const std::vector<RuleColumn> paraColumns = {
        {"TrainingID"}, {"ParaAttribute"}, {"No"}, {"Deleted", true}};
    std::map<int32_t, TrainingRunRules> trainings;
    read(kTrainingRulesSelect, trainingColumns, [&](const std::vector<int64_t>& c) {
        TrainingRunRules& t = trainings[static_cast<int32_t>(c[0])];
        t.Group = c[1] != 0;
        for (int a = 0; a < 5; ++a) t.Flag[a] = c[2 + a] != 0;
        t.MinCount = static_cast<int>(c[7]);
        t.MaxCount = static_cast<int>(c[8]);
    });
    read(kTrainingParaSelect, paraColumns, [&](const std::vector<int64_t>& c) {
        const auto t = trainings.find(static_cast<int32_t>(c[0]));
        if (t == trainings.end()) return;
        AddTrainingPara(t->second, static_cast<int>(c[1]), static_cast<int>(c[2]), c[3] != 0);
    });
    return trainings;
}

void AddTrainingPara(TrainingRunRules& rules, int attribute, int no, bool deleted) {
    if (attribute < 1 || attribute > 5) return;
    rules.All[attribute - 1].insert(no);
    if (!deleted) rules.Live[attribute - 1].insert(no);
}

namespace {

constexpr int kMaxLoop = 10;
constexpr int kMaxLoopCondition = 100;
// The widest count of one pass of a training whose count no menu sets: what
// the item dialog's three-digit field holds.
constexpr int kMaxPassCount = 999;
constexpr long long kMaxRunSeconds = kMaxRunMilliseconds / 1000;

enum Axis { Kind1, Kind2, Level, Speed, Count };
const char* const kField[5] = {"Kind1", "Kind2", "Level", "Speed", "Count"};
const char* const kName[5] = {"種類１", "種類２", "難易度", "速度", "問題数"};

// Values the exercises take from a menu item beyond the training's own rows.
struct MenuOnlyValues {
    int TrainingID;
    Axis axis;
    int low, high;
};
// 100 まで数える has no level axis; a menu item's level 1-3 sets its pause
// (every 10, 20 or 50 numbers), and its runs record that level.
const MenuOnlyValues kMenuOnly[] = {{3, Level, 1, 3}};

// かなひろい counts touches on characters that are not the target as wrong
// answers: they are not questions, so only its right and unanswered ones
// are bounded by its count.
const int kWrongCountsTouches[] = {19};

std::string Range(long long lo, long long hi) {
    return std::to_string(lo) + "～" + std::to_string(hi) + " の範囲にありません。";
}

bool MenuOnly(int trainingId, Axis axis, int value) {
    return std::any_of(std::begin(kMenuOnly), std::end(kMenuOnly), [&](const MenuOnlyValues& m) {
        return m.TrainingID == trainingId && m.axis == axis && value >= m.low && value <= m.high;
    });
}

// The training takes a value on this axis from a menu item although its flag is off.
bool MenuOnlyAxis(int trainingId, Axis axis) {
    return std::any_of(std::begin(kMenuOnly), std::end(kMenuOnly), [&](const MenuOnlyValues& m) {
        return m.TrainingID == trainingId && m.axis == axis;
    });
}

struct Faults {
    std::vector<RunValueFault> list;
    void Add(const char* field, const char* name, long long value, std::string why) {
        list.push_back({field, name, value, std::move(why)});
    }
};

// The checks a menu item and a run share; `rows` are the live rows for an
// item, every row for a run.
void CheckConditions(Faults& f, const TrainingRunRules& t, const RunConditionValues& v, bool run) {
    const std::set<int>* rows = run ? t.All : t.Live;
    const int kinds[4] = {v.Kind1, v.Kind2, v.Level, v.Speed};
    for (int a = Kind1; a <= Speed; ++a) {
        const int value = kinds[a];
        if (MenuOnly(v.TrainingID, static_cast<Axis>(a), value)) continue;
        if (t.Flag[a]) {
            if (!rows[a].count(value))
                f.Add(kField[a], kName[a], value, "このトレーニングで選べる値ではありません。");
        } else if (!run && MenuOnlyAxis(v.TrainingID, static_cast<Axis>(a)) && value != 0) {
            f.Add(kField[a], kName[a], value, "このトレーニングで選べる値ではありません。");
        } else if (run && value != 0) {
            // A menu item's value on a condition its training does not use
            // changes nothing and never keeps it from running; a run records
            // what was played, which is 0 there.
            f.Add(kField[a], kName[a], value, "このトレーニングにない条件のため 0 のはずです。");
        }
    }
    const int loopLow = run ? 0 : 1;
    if (v.Loop < loopLow || v.Loop > kMaxLoop)
        f.Add("Loop", "繰返し回数", v.Loop, Range(loopLow, kMaxLoop));
    if (v.LoopCondition < 0 || v.LoopCondition > kMaxLoopCondition)
        f.Add("LoopCondition", "繰返し条件", v.LoopCondition, Range(0, kMaxLoopCondition));
    if (run) {
        int pass = kMaxPassCount;
        if (t.Flag[Count])
            pass = std::max(t.MaxCount, rows[Count].empty() ? 0 : *rows[Count].rbegin());
        const long long most = static_cast<long long>(pass) * std::clamp(v.Loop, 1, kMaxLoop);
        if (v.Count < 0 || v.Count > most) f.Add("Count", "問題数", v.Count, Range(0, most));
    } else if (!t.Flag[Count]) {
        // unused by the training: whatever the item holds
    } else if (!rows[Count].empty()) {
        if (!rows[Count].count(v.Count))
            f.Add("Count", "問題数", v.Count, "このトレーニングで選べる問題数ではありません。");
    } else if (v.Count < t.MinCount || v.Count > t.MaxCount) {
        f.Add("Count", "問題数", v.Count, Range(t.MinCount, t.MaxCount));
    }
    // A step never goes past the training's own range of levels or speeds.
    const struct {
        const char* field;
        const char* name;
        Axis axis;
        int step;
    } steps[2] = {{"LevelupLevel", "繰返し時増加レベル", Level, v.LevelupLevel},
                  {"LevelupSpeed", "繰返し時増加速度", Speed, v.LevelupSpeed}};
    for (const auto& s : steps) {
        if (!run && !t.Flag[s.axis]) continue;  // a step on an unused condition
        const std::set<int>& r = rows[s.axis];
        const int span = t.Flag[s.axis] && !r.empty() ? *r.rbegin() - *r.begin() : 0;
        if (s.step < -span || s.step > span) f.Add(s.field, s.name, s.step, Range(-span, span));
    }
}

void CheckOutcome(Faults& f, const RunConditionValues& v, const RunOutcomeValues& o) {
    const struct {
        const char* field;
        const char* name;
        int32_t value;
    } counts[3] = {{"ResultAnswer", "正解数", o.ResultAnswer},
                   {"ResultUnAnswer", "未回答数", o.ResultUnAnswer},
                   {"ResultNotAnswer", "不正解数", o.ResultNotAnswer}};
    bool negative = false;
    for (const auto& c : counts)
        if (c.value < 0) {
            f.Add(c.field, c.name, c.value, "0 より小さい値です。");
            negative = true;
        }
    const bool touches = std::find(std::begin(kWrongCountsTouches), std::end(kWrongCountsTouches),
                                   v.TrainingID) != std::end(kWrongCountsTouches);
    const long long asked = static_cast<long long>(o.ResultAnswer) + o.ResultUnAnswer +
                            (touches ? 0 : o.ResultNotAnswer);
    if (!negative && asked > std::max(v.Count, 0))
        f.Add("ResultAnswer", "正解数", o.ResultAnswer,
              std::string(touches ? "未回答数" : "不正解数・未回答数") + "と合わせて " +
                  std::to_string(asked) + " になり、問題数 " + std::to_string(v.Count) +
                  " を超えています。");
    if (o.TrainingSecond < 0 || o.TrainingSecond > kMaxRunSeconds)
        f.Add("TrainingSecond", "トレーニング時間", o.TrainingSecond, Range(0, kMaxRunSeconds));
    if (o.ResultTime < 0 || o.ResultTime > kMaxRunMilliseconds)
        f.Add("ResultTime", "消費時間", o.ResultTime, Range(0, kMaxRunMilliseconds));
}

}  // namespace

std::vector<RunValueFault> MenuItemFaults(const TrainingRunRules* rules,
                                          const RunConditionValues& item) {
    Faults f;
    if (!rules)
        f.Add("TrainingID", "トレーニング", item.TrainingID,
              "このシステムにないトレーニングです。");
    else if (!rules->Group)
        f.Add("TrainingID", "トレーニング", item.TrainingID,
              "トレーニングメニューに入れられないトレーニングです。");
    else
        CheckConditions(f, *rules, item, false);
    return std::move(f.list);
}

std::vector<RunValueFault> RunFaults(const TrainingRunRules* rules, const RunConditionValues& run,
                                     const RunOutcomeValues& outcome) {
    Faults f;
    if (!rules) {
        f.Add("TrainingID", "トレーニング", run.TrainingID, "このシステムにないトレーニングです。");
        return std::move(f.list);
    }
    CheckConditions(f, *rules, run, true);
    CheckOutcome(f, run, outcome);
    return std::move(f.list);
}

}  // namespace client
