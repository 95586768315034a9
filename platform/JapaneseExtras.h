#pragma once
// Japanese for the texts of Qt's own dialogs that Qt's Japanese translations leave in English
// (the printer properties' "Advanced" tab, the paper names' "Extra", "Plus", …).
class QCoreApplication;
class QWidget;

namespace platform {

// Installs, above Qt's translations, the translator that completes them; once per application.
void InstallJapaneseExtras(QCoreApplication* app);

// A print dialog's two-sided choices in Qt's own Japanese words, where Qt shows the driver's
// English one ("Off"), also after another printer is chosen.
void UseJapaneseDuplexWords(QWidget* printDialog);

}  // namespace platform
