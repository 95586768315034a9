#pragma once
// Boxes on a desktop with a window manager: which window the manager has on
// top, read from the root window's _NET_CLIENT_LIST_STACKING (bottom first).
#include <gtest/gtest.h>

#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace stacking {

extern QString Display;

bool WindowManagerRuns();

// The ICCCM state the window manager gives a window: "Normal", "Iconic", or "" when none.
QString WmState(QWidget* w);

// Asks the window manager to add or take away one of the window's _NET_WM_STATE entries, as a
// program does.
void RequestNetState(QWidget* w, bool add, const char* state);

// Whether the window's _NET_WM_STATE, as the window manager keeps it, lists `state`.
bool HasNetState(QWidget* w, const char* state);

// How long the waits on the window manager may take: only a bound that keeps a broken run from
// hanging, as each wait ends as soon as its condition holds (a machine running the other tests
// beside can starve the window manager for seconds).
inline constexpr int kWindowManagerMs = 30000;

// Waits until the window manager has handled every request sent to it before about `w`.
bool WindowManagerCaughtUp(QWidget* w);

// Waits until the window manager has `w` in the normal state.
bool Managed(QWidget* w);

// Shown and managed, the window manager done with what it was asked before (maximising,
// placing), and the window active, as a new window is (a box asked for without a window goes
// over the active one): what a test waits for in place of a guess at how long that takes.
::testing::AssertionResult Settled(QWidget* w);

// The atom of `name` on Display.
uint32_t AtomOf(const char* name);

// Sends the window manager a client message about `window` (0: the root window), as a pager, a
// key binding or a title bar's button does. Returns once the X server has taken it.
void AskWindowManager(qulonglong window, const char* type, const std::array<uint32_t, 5>& data);

// The window manager's clients, bottom first (_NET_CLIENT_LIST_STACKING of the root).
std::vector<qulonglong> ClientStacking();

struct BoxSeen {
    bool Shown = false;  // a box came up and the window manager listed it
    bool Above = false;  // ... above the window that asked
    QString Title;       // its caption
    QWidget* Parent = nullptr;
};

// Runs `ask` (which opens a modal box through the seam), waits until the
// window manager lists the box, compares its place with `asking`'s top-level
// window, saves the screen as <SOLVANE_GRAB_DIR>/<picture>.png when asked, and
// closes the box with Esc.
BoxSeen AskAndLook(QWidget* asking, const std::function<void()>& ask, const QString& picture);

}  // namespace stacking
