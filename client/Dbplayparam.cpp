/*
 * Holds the table of trainings and the two lists of loaded training groups. A catalogue row
 * carries a default and a current set of conditions; the find functions return pointers into the
 * shared table, so a change to Current is seen by everyone who looks the row up. The
 * CopyConditions pair moves a set between a row and a PlayConditions. The group lists own copies
 * of what they are given and hand out plain pointers to them.
 */
#include "client/Dbplayparam.h"

#include <cstring>

namespace client {

// The four zeros are Loop, LoopCondition, LevelupLevel and LevelupSpeed. The values are positional
// and must follow the order of TrainingConditions.
#define CONDS(k1, k2, lv, sp, cnt) \
    { k1, k2, lv, sp, cnt, 0, 0, 0, 0 }
// Current starts equal to Default.
#define ROW(key, caption, expl, id, score, time, k1c, k2c, lvmax, spmax, k1, k2, lv, sp, cnt)    \
    {                                                                                            \
        key, caption, expl, id, score, time, k1c, k2c, lvmax, spmax, CONDS(k1, k2, lv, sp, cnt), \
            CONDS(k1, k2, lv, sp, cnt)                                                           \
    }

static const char* const ExplMojiNarabikae =
    "文字を並び替えて、言葉を完成させます。\nゲーム感覚で行えるトレーニングです。";

// The numbers after the explanation follow ROW's parameters. For Click123 they read: id 1, score
// mode 0, show time 1, no Kind1 or Kind2 choices, level up to 10, speed up to 0, then the
// conditions Kind1 0, Kind2 0, Level 1, Speed 0, Count 10. The ids run from 1 to 20 and then jump
// to 25 and 26, so a row cannot be reached by its id minus one. The table must stay full: a row
// left out would have a null Key, which FindTrainingByKey would pass to strcmp.
TrainingDefinition TrainingCatalogue[TrainingCatalogueCount] = {
    ROW("Click123", "クリック１２３",
        "数字を１から順にクリックしていく\n数字基礎トレーニングです。", 1, 0, 1, 0, 0, 10, 0, 0, 0,
        1, 0, 10),
    ROW("MaruKazoe", "丸を数える",
        "瞬時に表示された丸の数を覚えて答える\n数える能力と記憶力のトレーニングです。", 2, 1, 0, 0,
        0, 10, 10, 0, 0, 1, 1, 10),
    ROW("100Kazoe", "１～１００数え",
        "数字が1から100まで順に表示されます。\n声を出しながら数字基礎を学ぶトレーニングです。", 3,
        0, 0, 0, 0, 0, 3, 0, 0, 0, 2, 0),
    ROW("Calc3Taku", "計算（暗算三択）", "計算問題を三択で答える計算トレーニングです。", 4, 1, 1, 7,
        0, 20, 0, 1, 0, 1, 0, 10),
    ROW("CalcAnzan", "計算（暗算）", "計算問題を数値入力で答える\n計算トレーニングです。", 5, 1, 1,
        7, 0, 20, 0, 1, 0, 1, 0, 10),
    ROW("Calc100Masu", "１００マス計算",
        "100マス分（または50マス分）の計算問題を\n三択で答える計算トレーニングです。", 6, 2, 0, 4,
        0, 5, 5, 1, 0, 1, 1, 50),
    ROW("NezumiDoko", "ねずみはどこ",
        "ねずみとねこがカードに隠れてシャッフルされます。\n隠れたねずみやねこを目で追いかける\n"
        "記憶力と動体視力トレーニングです。",
        7, 1, 0, 2, 0, 10, 0, 1, 0, 1, 0, 10),
    ROW("ZukeiPos", "出現場所を覚える",
        "瞬間表示された記号の位置を記憶し、\n記号のあった場所を答える\n"
        "記憶力と図形認識力のトレーニングです。",
        8, 1, 0, 0, 0, 16, 6, 0, 0, 1, 1, 10),
    ROW("ZukeiJun", "出現順序を覚える",
        "丸が移動するので、移動順序を覚えます。\n記憶力と動体視力のトレーニングです。", 9, 1, 0, 0,
        0, 10, 10, 0, 0, 1, 1, 10),
    ROW("OnajiZukei", "同じ図形はどれ",
        "表示された図形と同じものを回答候補から\n選択して答える図形認識トレーニングです。", 10, 1,
        1, 0, 0, 20, 0, 0, 0, 1, 0, 10),
    ROW("ZukeiNext", "次の図形はどれ",
        "表示された３つの図形から４つ目の図形を\n想定して五択で答えます。\n"
        "図形認識と予測力を鍛えるトレーニングです。",
        11, 1, 1, 0, 0, 8, 0, 0, 0, 1, 0, 10),
    ROW("OndokuAiueo", "音読あいうえお", "あいうえおの音読と50音基礎の\nトレーニングです。", 12, 0,
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0),
    ROW("OndokuKotowaza", "ことわざ", "ことわざの勉強や音読のトレーニングです。", 13, 0, 0, 0, 0, 0,
        0, 0, 0, 0, 0, 50),
    ROW("OndokuReibun", "文章の音読", "小説などを読んだり音読する\nトレーニングです。", 14, 0, 0, 0,
        0, 0, 0, 0, 0, 0, 0, 0),
    ROW("OndokuHyaku", "百人一首", "百人一首の勉強や音読のトレーニングです。", 15, 0, 0, 0, 0, 2, 0,
        0, 0, 1, 0, 0),
    ROW("ClickAiueo", "クリックあいうえお",
        "あいうえお順に声を出しながらクリックします。\n音読と50音基礎のトレーニングです。", 16, 0,
        1, 0, 0, 2, 0, 0, 0, 1, 0, 0),
    ROW("MojiNarabikaeLow", "文字ならびかえ（初級）", ExplMojiNarabikae, 17, 1, 1, 0, 0, 5, 0, 0, 0,
        1, 0, 10),
    ROW("MojiNarabikaeHigh", "文字ならびかえ（上級）", ExplMojiNarabikae, 18, 1, 0, 0, 0, 5, 10, 0,
        0, 1, 1, 10),
    ROW("KanaHiroi", "かなひろい",
        "文章にある特定文字だけをクリックします。\nゲーム感覚で行えるトレーニングです。", 19, 3, 0,
        6, 4, 0, 10, 1, 1, 0, 1, 0),
    ROW("EyeMove", "目の動きの練習",
        "規則的に移動する丸を目で追いかけます。\n目の筋力トレーニングです。", 20, 0, 0, 0, 0, 0, 3,
        0, 0, 0, 2, 0),
    ROW("OndokuYojijyukugo", "四字熟語", "四字熟語の勉強や音読のトレーニングです。", 25, 0, 0, 0, 0,
        0, 0, 0, 0, 0, 0, 50),
    ROW("Dokusyo", "文章の読書", "小説などの読書が行えます。", 26, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0),
};

#undef ROW
#undef CONDS

// The match is exact, case included, unlike the search for screen names. A null key is turned away
// first because strcmp cannot take one.
TrainingDefinition* FindTrainingByKey(const char* key) {
    if (!key) return nullptr;
    for (auto& row : TrainingCatalogue)
        if (std::strcmp(row.Key, key) == 0) return &row;
    return nullptr;
}

// Null for an id without a row, such as 21, so callers must check before they use the result.
TrainingDefinition* FindTrainingById(int trainingId) {
    for (auto& row : TrainingCatalogue)
        if (row.TrainingID == trainingId) return &row;
    return nullptr;
}

// Copies all nine values in every row, so Loop, LoopCondition and the two Levelup values go back
// to 0 as well.
void ResetTrainingConditions() {
    for (auto& row : TrainingCatalogue) row.Current = row.Default;
}

// Assigns value by value because PlayConditions holds more than these nine; whatever else is in to
// stays as it was.
void CopyConditions(const TrainingConditions& from, PlayConditions& to) {
    to.Kind1 = from.Kind1;
    to.Kind2 = from.Kind2;
    to.Level = from.Level;
    to.Speed = from.Speed;
    to.Count = from.Count;
    to.Loop = from.Loop;
    to.LoopCondition = from.LoopCondition;
    to.LevelupLevel = from.LevelupLevel;
    to.LevelupSpeed = from.LevelupSpeed;
}

// The reverse direction. A condition added to TrainingConditions has to be added to both
// functions, or it is lost on one of the ways.
void CopyConditions(const PlayConditions& from, TrainingConditions& to) {
    to.Kind1 = from.Kind1;
    to.Kind2 = from.Kind2;
    to.Level = from.Level;
    to.Speed = from.Speed;
    to.Count = from.Count;
    to.Loop = from.Loop;
    to.LoopCondition = from.LoopCondition;
    to.LevelupLevel = from.LevelupLevel;
    to.LevelupSpeed = from.LevelupSpeed;
}

// The list keeps its own copy, so the caller's group may change or go away afterwards. Each copy
// is allocated separately, so its address stays the same when the vector grows.
static void AddCopy(std::vector<std::unique_ptr<CPlayParamGroup>>& list,
                    const CPlayParamGroup& group) {
    list.push_back(std::make_unique<CPlayParamGroup>(group));
}

template <class List>
static CPlayParamGroup* At(List& list, int i) {
    // The sign is tested before the cast, since -1 as size_t would be a huge index. With three
    // groups, 0 to 2 give a group and 3 gives null.
    if (i < 0 || i >= static_cast<int>(list.size())) return nullptr;
    return list[static_cast<size_t>(i)].get();
}

void CDBPlayParam::AddRecommendGroup(const CPlayParamGroup& group) { AddCopy(Recommend, group); }
void CDBPlayParam::AddPatientGroup(const CPlayParamGroup& group) { AddCopy(Patient, group); }
// Destroys the groups, so pointers obtained from GetRecommendGroup are invalid from here on; the
// patient list is not touched.
void CDBPlayParam::ClearRecommendGroups() { Recommend.clear(); }
void CDBPlayParam::ClearPatientGroups() { Patient.clear(); }
int CDBPlayParam::GetRecommendGroupCount() const { return static_cast<int>(Recommend.size()); }
int CDBPlayParam::GetPatientGroupCount() const { return static_cast<int>(Patient.size()); }
// The list keeps ownership: the caller may change the group through the pointer but must not
// delete it.
CPlayParamGroup* CDBPlayParam::GetRecommendGroup(int i) { return At(Recommend, i); }
CPlayParamGroup* CDBPlayParam::GetPatientGroup(int i) { return At(Patient, i); }

}  // namespace client
