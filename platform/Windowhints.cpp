#include "platform/Windowhints.h"

#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QGuiApplication>
#include <QTimer>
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

// A client message to the root window, as a pager or a key binding sends it to the manager.
void SendToRoot(xcb_connection_t* c, xcb_window_t root, xcb_window_t window, xcb_atom_t type,
                uint32_t d0, uint32_t d1) {
    xcb_client_message_event_t ev{};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = window;
    ev.type = type;
    ev.data.data32[0] = d0;
    ev.data.data32[1] = d1;
    ev.data.data32[3] = 1;  // from an application
    xcb_send_event(c, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&ev));
    xcb_flush(c);
}

std::vector<xcb_atom_t> AtomList(xcb_connection_t* c, xcb_window_t id, xcb_atom_t property) {
    std::vector<xcb_atom_t> out;
    xcb_get_property_reply_t* r = xcb_get_property_reply(
        c, xcb_get_property(c, 0, id, property, XCB_ATOM_ATOM, 0, 64), nullptr);
    if (r && r->format == 32) {
        const auto* v = static_cast<const xcb_atom_t*>(xcb_get_property_value(r));
        out.assign(v, v + xcb_get_property_value_length(r) / 4);
    }
    std::free(r);
    return out;
}

uint32_t Cardinal(xcb_connection_t* c, xcb_window_t id, xcb_atom_t property) {
    uint32_t value = 0;
    xcb_get_property_reply_t* r = xcb_get_property_reply(
        c, xcb_get_property(c, 0, id, property, XCB_ATOM_CARDINAL, 0, 1), nullptr);
    if (r && r->format == 32 && xcb_get_property_value_length(r) >= 4)
        value = *static_cast<const uint32_t*>(xcb_get_property_value(r));
    std::free(r);
    return value;
}

class HidingUndone : public QAbstractNativeEventFilter {
public:
    HidingUndone(xcb_connection_t* c, bool (*governed)(const QWidget*))
        : c_(c),
          governed_(governed),
          root_(xcb_setup_roots_iterator(xcb_get_setup(c)).data->root),
          showing_(Intern(c, "_NET_SHOWING_DESKTOP")),
          state_(Intern(c, "_NET_WM_STATE")),
          shaded_(Intern(c, "_NET_WM_STATE_SHADED")) {
        // The root's property changes come to this client too, with what Qt selected kept.
        xcb_get_window_attributes_reply_t* a =
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, root_), nullptr);
        const uint32_t mask = (a ? a->your_event_mask : 0) | XCB_EVENT_MASK_PROPERTY_CHANGE;
        std::free(a);
        xcb_change_window_attributes(c, root_, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(c);
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        const auto* e = static_cast<const xcb_generic_event_t*>(message);
        if ((e->response_type & 0x7F) != XCB_PROPERTY_NOTIFY) return false;
        const auto* p = reinterpret_cast<const xcb_property_notify_event_t*>(e);
        if (p->window == root_ && p->atom == showing_) {
            // Acted on after Qt has seen the event; the manager's state read then.
            QTimer::singleShot(0, qApp, [this] { LeaveShownDesktop(); });
        } else if (p->atom == state_ && p->state == XCB_PROPERTY_NEW_VALUE) {
            const xcb_window_t id = p->window;
            QTimer::singleShot(0, qApp, [this, id] { Unshade(id); });
        }
        return false;
    }

private:
    bool AnyGovernedShown() const {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && governed_(w)) return true;
        return false;
    }
    void LeaveShownDesktop() {
        if (Cardinal(c_, root_, showing_) != 0 && AnyGovernedShown())
            SendToRoot(c_, root_, root_, showing_, 0, 0);
    }
    void Unshade(xcb_window_t id) {
        QWidget* w = QWidget::find(static_cast<WId>(id));
        if (!w || !w->isWindow() || !governed_(w)) return;
        for (xcb_atom_t a : AtomList(c_, id, state_))
            if (a == shaded_) {
                SendToRoot(c_, root_, id, state_, 0 /* remove */, shaded_);
                return;
            }
    }

    xcb_connection_t* c_;
    bool (*governed_)(const QWidget*);
    xcb_window_t root_;
    xcb_atom_t showing_, state_, shaded_;
};

}  // namespace

void UndoHidingByWindowManager(bool (*governed)(const QWidget*)) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection() || !governed) return;
    static HidingUndone* installed = nullptr;
    if (installed) return;
    installed = new HidingUndone(x11->connection(), governed);
    qGuiApp->installNativeEventFilter(installed);
}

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
