#include "standalone/Winmain.h"

#include <QApplication>
#include <exception>

#include "client/content/Systemparaminfo.h"
#include "platform/Application.h"
#include "platform/MessageBox.h"
#include "platform/NamedMutex.h"
#include "standalone/_formmain.h"

namespace holm {

int WinMain(int argc, char** argv) {
    QApplication app(argc, argv);
    platform::InstallJapanese();
    platform::NamedMutex mutex("Tessaly Solvane");
    // Without a usable lock it does not start either, as the client does not:
    // it could run beside a client.
    if (!mutex.Acquire()) {
        platform::ShowMessageBox(nullptr, QString::fromStdString(mutex.RefusalText()),
                                 QStringLiteral("ソルネ"), platform::MsgIcon::Warning);
        return 1;
    }
    client::CSystemParamInfo fontSmoothing;
    fontSmoothing.SetFontSmoothing(1);
    int code = 0;
    try {
        platform::SetApplicationTitle(QStringLiteral("ソルネ"));
        const DataFolder folder = ChooseDataFolder();
        TFormMain form(nullptr, folder.Base);
        if (folder.MovedNow) form.DataMovedFrom = folder.Refused;
        form.show();
        // The first show loads the data; after its fatal box the program ends
        // and frees the lock.
        code = form.StartFailed() ? 1 : app.exec();
    } catch (const std::exception& e) {
        platform::ShowMessageBox(nullptr, QString::fromLocal8Bit(e.what()),
                                 QStringLiteral("ソルネ"), platform::MsgIcon::Error);
    } catch (...) {
        platform::ShowMessageBox(nullptr, QString(), QStringLiteral("ソルネ"),
                                 platform::MsgIcon::Error);
    }
    mutex.Release();
    fontSmoothing.Restore();
    return code;
}

}  // namespace holm
