/*
 * Holds the fixed data of the screens and the run-time map from a kind to the factory that builds
 * it. A menu tag becomes a kind through the function of the menu being shown, the kind becomes a
 * row through FindScreenRow, and a form through CreateRegisteredScreen. A kind has to be
 * registered before it can be created.
 */
#include "standalone/Screentable.h"

#include <map>

#include "standalone/_formbase.h"

namespace holm {

// Rows are not in kind order, so a kind cannot serve as an index: kind 23 stands in row 5 and kind
// 5 in row 20. Parent holds a kind, not a row.
const ScreenRow ScreenTable[ScreenRowCount] = {
    {"【メイン】 メニュー", 0, HC_EXIT, 0},
    {"【トレーニング】 メニュー", 1, HC_BACK, 0},
    {"設定", 2, HC_BACK, 0},
    {"成績", 3, HC_NONE, 0},
    {"【クリック１２３】 トレーニング", 4, HC_BACK, 1},
    {"【丸を数える】 トレーニング", 23, HC_BACK, 1},
    {"【１～１００数え】 トレーニング", 6, HC_BACK, 1},
    {"【計算（暗算三択）】 トレーニング", 7, HC_BACK, 1},
    {"【計算（暗算）】 トレーニング", 8, HC_BACK, 1},
    {"【１００マス計算】 トレーニング", 9, HC_BACK, 1},
    {"【同じ図形はどれ】 トレーニング", 10, HC_BACK, 1},
    {"【次の図形はどれ】 トレーニング", 11, HC_BACK, 1},
    {"【出現場所を覚える】 トレーニング", 12, HC_BACK, 1},
    {"【出現順序を覚える】 トレーニング", 13, HC_BACK, 1},
    {"【ねずみはどこ】 トレーニング", 15, HC_BACK, 1},
    {"【音読あいうえお】 トレーニング", 16, HC_BACK, 1},
    {"【ことわざ】 トレーニング", 17, HC_BACK, 1},
    {"【文章の音読】 トレーニング", 19, HC_BACK, 1},
    {"【文章の読書】 トレーニング", 20, HC_BACK, 1},
    {"【百人一首】 トレーニング", 18, HC_BACK, 1},
    {"【クリックあいうえお】 トレーニング", 5, HC_BACK, 1},
    {"【かなひろい】 トレーニング", 21, HC_BACK, 1},
    {"【文字並び替え（初級）】 トレーニング", 22, HC_BACK, 1},
    {"【文字並び替え（上級）】 トレーニング", 25, HC_BACK, 1},
    {"【目の動きの練習】 トレーニング", 14, HC_BACK, 1},
    {"【四字熟語】 トレーニング", 24, HC_BACK, 1},
};

int FindScreenRow(int kind) {
    for (int i = 0; i < ScreenRowCount; ++i)
        if (ScreenTable[i].Kind == kind) return i;
    return -1;
}

int MainMenuTagToKind(int tag) {
    switch (tag) {
        case 1:
            return SK_MENU_PLAY;
        // Tags 2 and 3 cross the kind numbers: tag 2 opens kind 3, tag 3 opens kind 2.
        case 2:
            return SK_SEISEKI;
        case 3:
            return SK_USER_SETTING;
        default:
            return -1;
    }
}

int TrainingMenuTagToKind(int tag) {
    static const struct {
        int tag;
        int kind;
    } map[] = {{1, 4},   {2, 23},  {3, 6},   {11, 7},  {12, 8},  {13, 9},  {21, 15}, {22, 12},
               {23, 13}, {31, 10}, {32, 11}, {41, 16}, {42, 17}, {43, 19}, {44, 18}, {45, 20},
               {51, 5},  {52, 22}, {53, 21}, {54, 14}, {55, 24}, {61, 25}};
    for (const auto& m : map)
        if (m.tag == tag) return m.kind;
    return -1;
}

namespace {
std::map<int, ScreenFactory>& Factories() {
    static std::map<int, ScreenFactory> factories;
    return factories;
}
}  // namespace

bool RegisterScreen(int kind, ScreenFactory factory) {
    // An empty std::function would throw when called, so it is refused here.
    if (FindScreenRow(kind) < 0 || !factory) return false;
    Factories()[kind] = std::move(factory);
    return true;
}

TFormBase* CreateRegisteredScreen(int kind, QWidget* owner) {
    const auto it = Factories().find(kind);
    return it == Factories().end() ? nullptr : it->second(owner);
}

}  // namespace holm
