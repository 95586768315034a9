/*
 * Turns a screen name into an id through a fixed table and keeps one factory slot per id.
 * Registering, unregistering and creating all resolve the name with the same search, so they agree
 * on what counts as a match. A screen can be created only after its factory was registered; until
 * then its slot is empty and the caller gets null.
 */
#include "client/Dbforminfo.h"

#include <QByteArray>
#include <array>

#include "client/_formbase.h"

namespace client {

// The ids index the factory array without a further check, so each must be unique and lie from 0
// to SCREEN_COUNT - 1.
const ScreenRegistryRow ScreenRegistry[SCREEN_COUNT] = {
    {"Login", 0},
    {"MenuGuest", 1},
    {"MenuUser", 2},
    {"MenuAdmin", 3},
    {"MenuPlay", 4},
    {"MenuRecommend", 5},
    {"FingerSetup", 6},
    {"GroupPlay", 7},
    {"UserSelect", 8},
    {"Ranking", 9},
    {"History", 10},
    {"PlayClick123", 11},
    {"PlayMaruKazoe", 12},
    {"Play100Kazoe", 13},
    {"PlayCalc3Taku", 14},
    {"PlayCalcAnzan", 15},
    {"PlayCalc100Masu", 16},
    {"PlayNezumiDoko", 17},
    {"PlayZukeiPos", 18},
    {"PlayZukeiJun", 19},
    {"PlayOnajiZukei", 20},
    {"PlayZukeiNext", 21},
    {"PlayOndokuAiueo", 22},
    {"PlayOndokuKotowaza", 23},
    {"PlayOndokuHyaku", 24},
    {"PlayOndokuReibun", 25},
    {"PlayMojiNarabikaeLow", 26},
    {"PlayMojiNarabikaeHigh", 27},
    {"PlayKanaHiroi", 28},
    {"PlayClickAiueo", 29},
    {"PlayEyeMove", 30},
    {"PlayOndokuYojijyukugo", 31},
    {"PlayDokusyo", 32},
};

namespace {

std::array<ScreenFactory, SCREEN_COUNT>& Factories() {
    // A local static is built on the first call, so factories can be registered while other
    // globals are still being initialised.
    static std::array<ScreenFactory, SCREEN_COUNT> factories;
    return factories;
}

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool MakesNoScreen(int id) { return id == SCREEN_RANKING || id == SCREEN_HISTORY; }

}  // namespace

int FindScreenId(const QString& name) {
    const QByteArray bytes = name.toUtf8();
    for (const ScreenRegistryRow& row : ScreenRegistry) {
        const char* p = row.Name;
        int i = 0;
        for (; p[i] && i < bytes.size(); ++i)
            if (AsciiLower(p[i]) != AsciiLower(bytes[i])) break;
        // Both texts must end together: "login" matches "Login", but "Login2" stops at i = 5 with
        // a byte left over and does not.
        if (p[i] == '\0' && i == bytes.size()) return row.Id;
    }
    return -1;
}

bool RegisterScreen(const QString& name, ScreenFactory factory) {
    const int id = FindScreenId(name);
    if (id < 0 || MakesNoScreen(id)) return false;
    Factories()[static_cast<size_t>(id)] = std::move(factory);
    return true;
}

void UnregisterScreen(const QString& name) {
    const int id = FindScreenId(name);
    if (id >= 0) Factories()[static_cast<size_t>(id)] = nullptr;
}

void ClearScreenFactories() {
    for (auto& f : Factories()) f = nullptr;
}

TFormBase* CreateScreen(QWidget* owner, const QString& name) {
    const int id = FindScreenId(name);
    if (id < 0 || MakesNoScreen(id)) return nullptr;
    const ScreenFactory& factory = Factories()[static_cast<size_t>(id)];
    // Calling an empty std::function would throw, so an empty slot gives null instead.
    return factory ? factory(owner) : nullptr;
}

}  // namespace client
