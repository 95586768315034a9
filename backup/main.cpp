// ZENTBackup: dumps and restores the shared database.
#include <QApplication>
#include <exception>
#include <memory>

#include "backup/_formmain.h"
#include "platform/Application.h"
#include "platform/MessageBox.h"

namespace backup {

int WinMain(int argc, char** argv) {
    QApplication app(argc, argv);
    platform::InstallJapanese();
    platform::SetApplicationTitle(QStringLiteral("ソルネバックアップツール"));
    try {
        std::unique_ptr<TMainForm> mainForm = std::make_unique<TMainForm>();
        TMainForm::EndOnSignals(mainForm.get());
        mainForm->show();
        app.exec();
    } catch (const std::exception& e) {
        platform::ShowMessageBox(nullptr, QString::fromUtf8(e.what()), platform::ApplicationTitle(),
                                 platform::MsgIcon::Error);
    } catch (...) {
        platform::ShowMessageBox(nullptr, QString(), platform::ApplicationTitle(),
                                 platform::MsgIcon::Error);
    }
    return 0;
}

}  // namespace backup

int main(int argc, char** argv) { return backup::WinMain(argc, argv); }
