#pragma once
// What every program sets up on its application object: its title and the
// Japanese interface of Qt's own dialogs.
#include <QString>

namespace platform {

// The program's title, kept here instead of in Qt's display name: the window
// system would append that to every window's caption.
void SetApplicationTitle(const QString& title);
QString ApplicationTitle();

// Japanese default locale (dates as 2026/12/15) and Qt's Japanese translations
// for its standard buttons and dialogs. False when the translations are not
// installed; the program runs on with Qt's English texts.
bool InstallJapanese();

}  // namespace platform
