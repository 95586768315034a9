#pragma once
// The stand-alone trainer's 26 screens: title, function-button command and
// the screen to go back to, and the menu tags that open them.
#include <cstdint>
#include <functional>

class QWidget;

namespace holm {

class TFormBase;

enum ScreenKind : int {
    SK_MENU_MAIN = 0,
    SK_MENU_PLAY = 1,
    SK_USER_SETTING = 2,
    SK_SEISEKI = 3,
    SK_CLICK123 = 4,
    SK_CLICK_AIUEO = 5,
    SK_100KAZOE = 6,
    SK_CALC_3TAKU = 7,
    SK_CALC_ANZAN = 8,
    SK_CALC_100MASU = 9,
    SK_ONAJI_ZUKEI = 10,
    SK_ZUKEI_NEXT = 11,
    SK_ZUKEI_POS = 12,
    SK_ZUKEI_JUN = 13,
    SK_EYE_MOVE = 14,
    SK_NEZUMI_DOKO = 15,
    SK_ONDOKU_AIUEO = 16,
    SK_ONDOKU_KOTOWAZA = 17,
    SK_ONDOKU_HYAKU = 18,
    SK_ONDOKU_REIBUN = 19,
    SK_DOKUSYO = 20,
    SK_KANA_HIROI = 21,
    SK_MOJI_LOW = 22,
    SK_MARU_KAZOE = 23,
    SK_ONDOKU_YOJIJYUKUGO = 24,
    SK_MOJI_HIGH = 25,
    SK_COUNT = 26,
};

struct ScreenRow {
    const char* Title;
    int32_t Kind;
    int16_t FunctionCommand;
    int32_t Parent;
};

constexpr int ScreenRowCount = 26;
extern const ScreenRow ScreenTable[ScreenRowCount];

// The row of a kind, or -1.
int FindScreenRow(int kind);
// The kind a menu tag opens while that menu is shown, or -1 (ignored).
int MainMenuTagToKind(int tag);
int TrainingMenuTagToKind(int tag);

// The screens by kind: the shell and every exercise register their own
// factory, so the host opens a kind without knowing its class.
using ScreenFactory = std::function<TFormBase*(QWidget* owner)>;
// A later registration of a kind replaces the earlier one; kinds outside the table are refused.
bool RegisterScreen(int kind, ScreenFactory factory);
// Null for a kind without a factory.
TFormBase* CreateRegisteredScreen(int kind, QWidget* owner);

}  // namespace holm
