#pragma once
// What every program sets up on its application object: its title, the
// Japanese interface of Qt's own dialogs, windows that never hide the
// program, and a second start that brings the first to the front.
#include <QString>

class QWidget;

namespace platform {

// The program's title, kept here instead of in Qt's display name: the window
// system would append that to every window's caption.
void SetApplicationTitle(const QString& title);
QString ApplicationTitle();

// Japanese default locale (dates as 2026/12/15) and Qt's Japanese translations
// for its standard buttons and dialogs. False when the translations are not
// installed; the program runs on with Qt's English texts. It also installs
// the window rules below (InstallWindowRules).
bool InstallJapanese();

// On a desktop without a task bar a minimised window cannot be found again.
// From now on every box of the program (a QDialog: message boxes, the
// programs' own dialogs, Qt's file, print, font and colour dialogs) and every
// window marked with KeepShown is shown again at once when anything minimises
// it, together with the windows it stands above; its window buttons are the
// close button alone. Once per application object.
void InstallWindowRules();
// Marks a main window that may never be minimised (the full-screen windows).
void KeepShown(QWidget* window);
// Whether the rules treat `window` as one that may never be minimised.
bool IsKeptShown(const QWidget* window);
// The window flags of a box: a title and a close button, no minimise or maximise.
void SetBoxWindowFlags(QWidget* box);
// A box that does not hold its window (a find dialog) has the window flags
// of a box and asks the window manager for no minimise or maximise as a
// modal box does.
void MarkModelessBox(QWidget* box);
bool IsMarkedModelessBox(const QWidget* box);

// A second start that finds a program's lock held knocks beside the lock
// (NamedMutex); the holder, once the window rules are installed, answers a
// knock by bringing every shown window of the program to the front: a
// minimised one shown again, the box it waits on above the rest.
void BringProgramToFront();
// How many knocks this program has answered (for tests).
int FrontRequestsAnswered();

}  // namespace platform
