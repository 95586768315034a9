#include "manager/shell/Winmain.h"

#include <QApplication>
#include <exception>
#include <memory>
#include <string>

#include "manager/shell/Commonfunc.h"
#include "manager/shell/Dbmain.h"
#include "manager/shell/Driverlogs.h"
#include "manager/shell/_datamoduledb.h"
#include "manager/shell/_datamodulemsg.h"
#include "manager/shell/_formmain.h"
#include "platform/Application.h"
#include "platform/MessageBox.h"
#include "platform/NamedMutex.h"

namespace manager {

bool AcquireSingleInstance(platform::NamedMutex& mutex) {
    if (mutex.Acquire()) return true;
    platform::ShowMessageBox(nullptr, QString::fromStdString(mutex.RefusalText()),
                             QStringLiteral("ソルネ"), platform::MsgIcon::Warning,
                             platform::MsgButtons::Ok);
    return false;
}

namespace {
// Errors no handler caught are shown with their text, and the loop goes on.
class CManagerApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& e) {
            platform::ShowMessageBox(nullptr, QString::fromUtf8(e.what()),
                                     platform::ApplicationTitle(), platform::MsgIcon::Error,
                                     platform::MsgButtons::Ok);
        } catch (...) {
            platform::ShowMessageBox(nullptr, QString(), platform::ApplicationTitle(),
                                     platform::MsgIcon::Error, platform::MsgButtons::Ok);
        }
        return false;
    }
};
}  // namespace

int WinMain(int argc, char** argv) {
    CManagerApplication app(argc, argv);
    platform::InstallJapanese();
    // Refused before anything is touched: the running manager's copy of the driver settings too.
    platform::NamedMutex mutex("Tessaly Solvane Manager");
    if (!AcquireSingleInstance(mutex)) return 0;
    // Before anything asks the ODBC driver manager, which reads its folder once; without the
    // copy the driver would follow the system's entries and write its logs.
    if (std::string why; !KeepDriverLogsOff(&why)) {
        platform::ShowMessageBox(nullptr, QString::fromStdString(why),
                                 QStringLiteral("ソルネ管理者ツール"), platform::MsgIcon::Error,
                                 platform::MsgButtons::Ok);
        return 1;
    }

    CDBMain::Instance()->Init();
    platform::SetApplicationTitle(QStringLiteral("ソルネ管理者ツール"));
    auto form = std::make_unique<TFormMain>();
    auto db = std::make_unique<TDataModuleDB>();
    DataModuleDB = db.get();
    auto msg = std::make_unique<TDataModuleMsg>();
    DataModuleMsg = msg.get();
    gCommonFunc.AttachDatabase(&db->Database);
    form->show();
    app.exec();
    // the window and its hosted screen go before the data modules they use
    form.reset();
    gCommonFunc.AttachDatabase(nullptr);
    DataModuleMsg = nullptr;
    msg.reset();
    db.reset();
    DataModuleDB = nullptr;
    CDBMain::Release();
    mutex.Release();
    return 0;
}

}  // namespace manager
