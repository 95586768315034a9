// ZENTBackup: dumps and restores the shared database.
#include <QApplication>
#include <exception>
#include <memory>

#include "backup/_formmain.h"
#include "platform/MessageBox.h"

namespace backup {

int WinMain(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ソルネバックアップツール"));
    try {
        std::unique_ptr<TMainForm> mainForm = std::make_unique<TMainForm>();
        TMainForm::EndOnSignals(mainForm.get());
        mainForm->show();
        app.exec();
    } catch (const std::exception& e) {
        platform::ShowMessageBox(nullptr, QString::fromUtf8(e.what()),
                                 QApplication::applicationName(), platform::MsgIcon::Error);
    } catch (...) {
        platform::ShowMessageBox(nullptr, QString(), QApplication::applicationName(),
                                 platform::MsgIcon::Error);
    }
    return 0;
}

}  // namespace backup

int main(int argc, char** argv) { return backup::WinMain(argc, argv); }
