#pragma once
// Japanese for the texts of Qt's own dialogs that Qt's Japanese translations leave in English
// (the printer properties' "Advanced" tab, the paper names' "Extra", "Plus", …).
class QCoreApplication;

namespace platform {

// Installs, above Qt's translations, the translator that completes them; once per application.
void InstallJapaneseExtras(QCoreApplication* app);

}  // namespace platform
