#include "standalone/Winmain.h"

#include <QApplication>
#include <QPalette>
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
    std::string text = mutex.RefusalText();
    if (!mutex.HeldElsewhere()) return text;
    // The client shares the lock: a carer starting HOLM beside it is told
    // which program runs and what to do.
    const std::string holder = mutex.HolderProgram();
    if (holder == "HOLM")
        text += "\n\nHOLM はすでに起動しています。起動している HOLM をお使いください。";
    else if (holder == "ZENTClient")
        text +=
            "\n\nトレーニングソフト（ZENTClient）が起動しています。\n"
            "HOLM を使うには、先にトレーニングソフトを終了してください。";
    else if (!holder.empty())
        text += "\n\n起動しているプログラム：" + holder +
                "\nHOLM を使うには、先にそのプログラムを終了してください。";
    return text;
}

void ShowStartRefusal(const QString& text) {
    // No box alone over other programs: a window of HOLM's own stands under it.
    QWidget backdrop;
    backdrop.setObjectName(QStringLiteral("FormStartBackdrop"));
    backdrop.setWindowTitle(QStringLiteral("ソルネ"));
    QPalette pal = backdrop.palette();
    pal.setColor(QPalette::Window, Qt::black);
    backdrop.setPalette(pal);
    backdrop.setAutoFillBackground(true);
    platform::KeepShown(&backdrop);
    backdrop.setWindowState(Qt::WindowMaximized);
    backdrop.show();
    platform::ShowMessageBox(&backdrop, text, QStringLiteral("ソルネ"), platform::MsgIcon::Warning);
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
