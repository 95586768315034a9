#include "platform/Windowhints.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/Application.h"

namespace platform {

namespace {

// The Motif window manager hints, as the property holds them.
struct MotifHints {
    uint32_t Flags;
    uint32_t Functions;
    uint32_t Decorations;
    int32_t InputMode;
    uint32_t Status;
};
constexpr uint32_t kHintFunctions = 1u << 0;
constexpr uint32_t kHintDecorations = 1u << 1;
constexpr uint32_t kFuncMove = 1u << 2;
constexpr uint32_t kFuncClose = 1u << 5;
constexpr uint32_t kDecorBorder = 1u << 1;
constexpr uint32_t kDecorTitle = 1u << 3;
constexpr uint32_t kDecorMenu = 1u << 4;

xcb_atom_t Intern(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t atom = r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(r);
    return atom;
}

// Puts `first` at the head of the window's types, the types Qt gave it after it.
void PutTypeFirst(xcb_connection_t* c, xcb_window_t id, xcb_atom_t first) {
    static const xcb_atom_t types = Intern(c, "_NET_WM_WINDOW_TYPE");
    if (types == XCB_ATOM_NONE || first == XCB_ATOM_NONE) return;
    std::vector<xcb_atom_t> list{first};
    xcb_get_property_reply_t* r =
        xcb_get_property_reply(c, xcb_get_property(c, 0, id, types, XCB_ATOM_ATOM, 0, 32), nullptr);
    if (r && r->format == 32) {
        const auto* had = static_cast<const xcb_atom_t*>(xcb_get_property_value(r));
        const int n = xcb_get_property_value_length(r) / 4;
        for (int i = 0; i < n; ++i)
            if (had[i] != first) list.push_back(had[i]);
    }
    std::free(r);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, types, XCB_ATOM_ATOM, 32,
                        static_cast<uint32_t>(list.size()), list.data());
}

}  // namespace

void AskNoMinimiseMaximise(QWidget* window) {
    if (!window || !window->isWindow()) return;
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) return;
    xcb_connection_t* c = x11->connection();
    static const xcb_atom_t atom = Intern(c, "_MOTIF_WM_HINTS");
    if (atom == XCB_ATOM_NONE) return;
    // A frameless window asks for no decorations at all, as Qt gave it.
    const bool frameless = window->windowFlags() & Qt::FramelessWindowHint;
    const MotifHints hints{kHintFunctions | kHintDecorations, kFuncMove | kFuncClose,
                           frameless ? 0u : kDecorBorder | kDecorTitle | kDecorMenu, 0, 0};
    const auto id = static_cast<xcb_window_t>(window->winId());
    // openbox takes no minimise away for what the Motif functions say, only for a window's
    // type: of the types that keep a title bar and a close, a toolbar is the one it lets
    // neither be minimised nor maximised. A modal box gets focus whatever its type; a
    // modeless window would get none from a click, so it stays a dialog unless it is marked as
    // a box that comes up with the keyboard (Tokedit's find dialogs). Written before the
    // Motif hints, whose change makes openbox read the type again once the box is mapped.
    if (window->isModal() || IsMarkedModelessBox(window)) {
        static const xcb_atom_t toolbar = Intern(c, "_NET_WM_WINDOW_TYPE_TOOLBAR");
        PutTypeFirst(c, id, toolbar);
    }
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, atom, atom, 32, sizeof hints / 4, &hints);
    xcb_flush(c);
}

}  // namespace platform
