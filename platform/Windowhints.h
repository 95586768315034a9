#pragma once
// What a window asks the window manager for, in the hints the window
// managers of a care home's desktop read (the Motif hints): a box and the
// full-screen windows are moved and closed, never minimised or maximised.
class QWidget;

namespace platform {

// Asks for no minimise and no maximise (and no resizing by the frame) on
// `window`'s native window, a modal one also by its window type (which is
// what openbox reads for them); nothing on a platform without X.
void AskNoMinimiseMaximise(QWidget* window);

}  // namespace platform
