// Tokedit: the plain-text editor shipped with Solvane.
#include <QApplication>
#include <exception>

#include "platform/Application.h"
#include "platform/MessageBox.h"
#include "texteditor/About.h"
#include "texteditor/Main.h"

namespace tokedit {

int WinMain(int argc, char** argv) {
    QApplication app(argc, argv);
    app.setApplicationName("Tokedit");
    platform::InstallJapanese();
    app.setWindowIcon(TokeditIcon());
    // app stays outside the try because the message box in the handler still needs a living
    // QApplication.
    try {
        TForm1 form(app.arguments());
        Form1 = &form;
        // Declared after form, so it is destroyed before the form it was given.
        TAboutBox about(&form);
        AboutBox = &about;
        form.show();
        const int rc = app.exec();
        // Cleared while about still exists, so code run by form's destructor finds null, not a
        // dead box.
        AboutBox = nullptr;
        return rc;
    } catch (const std::exception& e) {
        // form and about are already unwound here, hence the null parent.
        platform::ShowMessageBox(nullptr, QString::fromUtf8(e.what()), "Tokedit",
                                 platform::MsgIcon::Error, platform::MsgButtons::Ok);
        return 1;
    }
}

}  // namespace tokedit

int main(int argc, char** argv) { return tokedit::WinMain(argc, argv); }
