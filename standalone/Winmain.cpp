#include "standalone/Winmain.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <exception>

#include "client/content/Systemparaminfo.h"
#include "platform/Application.h"
#include "platform/Fonts.h"
#include "platform/MessageBox.h"
#include "platform/NamedMutex.h"
#include "platform/Startrefusal.h"
#include "standalone/_formmain.h"

namespace holm {

platform::MessageBoxLook HolmMessageBoxLook(QSize screen) {
    const double scale = std::max(1.0, std::min(screen.width() / 1024.0, screen.height() / 768.0));
    auto px = [scale](int design) { return static_cast<int>(std::lround(design * scale)); };
    platform::MessageBoxLook look;
    look.Custom = true;
    look.TextFont = platform::MakeFont(QStringLiteral("ＭＳ Ｐゴシック"), -px(36));
    look.ButtonFont = platform::MakeFont(QStringLiteral("ＭＳ Ｐゴシック"), -px(40));
    // as large as the pages' own スタート
    look.MinButton = QSize(px(200), px(80));
    return look;
}

std::string SecondStartText(const platform::NamedMutex& mutex) {
    return platform::SecondStartText(mutex, "HOLM");
}

void ShowStartRefusal(const QString& text) {
    platform::ShowStartRefusal(text, QStringLiteral("ソルネ"));
}

int WinMain(int argc, char** argv) {
    QApplication app(argc, argv);
    platform::InstallJapanese();
    // Before the first box: the lock's refusal is read at arm's length too.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        platform::SetMessageBoxLook(HolmMessageBoxLook(screen->availableGeometry().size()));
    platform::NamedMutex mutex("Tessaly Solvane");
    // Without a usable lock it does not start either, as the client does not:
    // it could run beside a client.
    if (!mutex.Acquire()) {
        ShowStartRefusal(QString::fromStdString(SecondStartText(mutex)));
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
        // Right after the first show the data loads; after its fatal box the
        // window closes, the loop ends and the lock is freed.
        code = app.exec();
        if (form.StartFailed()) code = 1;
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
