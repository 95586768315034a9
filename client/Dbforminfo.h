#pragma once
// The numbering of the client's screens by name, and the factory that makes
// a screen from its name. Screens come from several libraries; each library
// registers its factories at start-up with RegisterScreen.
#include <QString>
#include <functional>

class QWidget;

namespace client {

class TFormBase;

enum ScreenId : int {
    SCREEN_LOGIN = 0,
    SCREEN_MENU_GUEST = 1,
    SCREEN_MENU_USER = 2,
    SCREEN_MENU_ADMIN = 3,
    SCREEN_MENU_PLAY = 4,
    SCREEN_MENU_RECOMMEND = 5,
    SCREEN_FINGER_SETUP = 6,
    SCREEN_GROUP_PLAY = 7,
    SCREEN_USER_SELECT = 8,
    SCREEN_RANKING = 9,
    SCREEN_HISTORY = 10,
    SCREEN_FIRST_PLAY = 11,
    SCREEN_COUNT = 33,
};

struct ScreenRegistryRow {
    const char* Name;
    int Id;
};

extern const ScreenRegistryRow ScreenRegistry[SCREEN_COUNT];

// Compared byte by byte, ignoring the case of ASCII letters only; -1 if none.
int FindScreenId(const QString& name);

using ScreenFactory = std::function<TFormBase*(QWidget* owner)>;
// False for a name outside the registry and for "Ranking"/"History", which
// never make a screen. A later registration replaces an earlier one.
bool RegisterScreen(const QString& name, ScreenFactory factory);
void UnregisterScreen(const QString& name);
void ClearScreenFactories();

// Null for an unknown name, "Ranking", "History" and a name without a factory.
TFormBase* CreateScreen(QWidget* owner, const QString& name);

}  // namespace client
