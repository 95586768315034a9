#pragma once
// What a window asks the window manager for, in the hints the window
// managers of a care home's desktop read (the Motif hints): a box and the
// full-screen windows are moved and closed, never minimised or maximised.
class QWidget;

namespace platform {

// Undoes what a window manager does to hide the program's windows, as a minimise is undone:
// showing the desktop (_NET_SHOWING_DESKTOP) is left at once while any window `governed`
// names is shown, and a shaded window that `governed` names is unshaded
// (_NET_WM_STATE_SHADED). Once per application; nothing on a platform without X.
void UndoHidingByWindowManager(bool (*governed)(const QWidget*));

// Asks for no minimise and no maximise (and no resizing by the frame) on
// `window`'s native window, a modal one also by its window type (which is
// what openbox reads for them); nothing on a platform without X.
void AskNoMinimiseMaximise(QWidget* window);

}  // namespace platform
