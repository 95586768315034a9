#include "client/Winmain.h"

#include <QApplication>
#include <QFileInfo>
#include <QScreen>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <memory>

#include "client/Cconfig.h"
#include "client/Dbmain.h"
#include "client/Ldupcheck.h"
#include "client/Sqlite3ex.h"
#include "client/_datamoduledb.h"
#include "client/_formmain.h"
#include "client/content/Systemparaminfo.h"
#include "platform/Application.h"
#include "platform/DisplayRotation.h"
#include "platform/Fonts.h"
#include "platform/MessageBox.h"
#include "platform/Startrefusal.h"

namespace client {

namespace {

void ShowException(const QString& text) {
    platform::ShowMessageBox(nullptr, text, QString::fromUtf8(ApplicationTitle),
                             platform::MsgIcon::Error);
}

}  // namespace

platform::MessageBoxLook TouchMessageBoxLook(QSize screen) {
    const double scale = std::max(1.0, std::min(screen.width() / 1024.0, screen.height() / 768.0));
    auto px = [scale](int design) { return static_cast<int>(std::lround(design * scale)); };
    platform::MessageBoxLook look;
    look.Custom = true;
    look.TextFont = platform::MakeFont(QStringLiteral("ＭＳ Ｐゴシック"), -px(36));
    look.ButtonFont = platform::MakeFont(QStringLiteral("ＭＳ Ｐゴシック"), -px(40));
    look.MinButton = QSize(px(240), px(80));
    return look;
}

namespace {

// An exception escaping an event handler is shown, and the loop goes on.
class CClientApplication : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& e) {
            ShowException(QString::fromUtf8(e.what()));
        } catch (...) {
            ShowException(QString());
        }
        return false;
    }
};

}  // namespace

bool TabletDatabaseReady() {
    const std::string file = TDataModuleDB::TabletDatabaseFile();
    const TabletFileState state = CheckTabletFile(file);
    if (state == TabletFileState::Ready) return true;
    const QString path = QFileInfo(QString::fromStdString(file)).absoluteFilePath();
    // The box says what is wrong; the file and how it is made are the staff's, in the log.
    QString what, named;
    switch (state) {
        case TabletFileState::Missing:
            what = QStringLiteral("タブレット用のデータベースがありません。");
            named = QStringLiteral("タブレット用のデータベース「%1」がありません。").arg(path);
            break;
        case TabletFileState::Empty:
            what = QStringLiteral("タブレット用のデータベースにはデータがありません。");
            named = QStringLiteral("タブレット用のデータベース「%1」にはデータがありません。")
                        .arg(path);
            break;
        case TabletFileState::Refused:
            what = QStringLiteral("タブレット用のデータベースは使えません。") +
                   QString::fromStdString(TabletFileRefusalWords(file));
            named = QStringLiteral("タブレット用のデータベース「%1」は使えません。").arg(path) +
                    QString::fromStdString(TabletFileRefusal(file));
            break;
        default:
            what = QStringLiteral("タブレット用のデータベースを読めません。");
            named = QStringLiteral("タブレット用のデータベース「%1」を読めません。").arg(path);
            break;
    }
    std::fprintf(stderr, "ZENTClient: %s %s\n", named.toUtf8().constData(), kTabletFileRemedy);
    platform::ShowMessageBox(nullptr, what + QStringLiteral("\n\n職員に知らせてください。"),
                             QStringLiteral("致命的エラー"), platform::MsgIcon::Error);
    return false;
}

void ReportContentFilesNotCp932() {
    const std::vector<std::string> files = TakeNotCp932Files();
    if (files.empty()) return;
    QString text = QStringLiteral(
        "次の内容ファイルはシフトJISの文字として読めないため、組み込みのデータを使います。\n");
    for (const std::string& f : files) text += QStringLiteral("\n") + QString::fromStdString(f);
    platform::ShowMessageBox(nullptr, text, QStringLiteral("ソルネ"), platform::MsgIcon::Warning);
}

int WinMain(int argc, char** argv) {
    // The application object first: message boxes need it. A test that runs
    // the entry in its own process already has one.
    std::unique_ptr<QApplication> ownApp;
    if (!QApplication::instance()) ownApp = std::make_unique<CClientApplication>(argc, argv);
    platform::InstallJapanese();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        platform::SetMessageBoxLook(TouchMessageBoxLook(screen->availableGeometry().size()));

    LDupCheck dupCheck;
    if (!dupCheck.Create(ClientMutexName)) {
        // Over the running program, which the refusal has called to the front.
        platform::ShowStartRefusal(QString::fromStdString(dupCheck.Refusal()),
                                   QStringLiteral("ソルネ"));
        return 0;
    }

    // A tablet without its file goes on to no login that cannot work, and
    // makes nothing in its folder (no empty file, no template database).
    if (ReadTabletMode() == 1 && !TabletDatabaseReady()) {
        dupCheck.Close();
        return 1;
    }

    CSystemParamInfo systemParam;
    systemParam.SetFontSmoothing(1);

    const int loaded = CDBMain::Instance()->LoadAll();
    ReportContentFilesNotCp932();
    if (loaded != 0) {
        platform::ShowMessageBox(
            nullptr,
            QStringLiteral("アプリケーションが壊れています。\n再インストールする必要があります。"),
            QStringLiteral("致命的エラー"), platform::MsgIcon::Error);
        CDBMain::Release();
        systemParam.Restore();
        dupCheck.Close();
        return 1;
    }

    auto config = std::make_unique<CConfig>();
    TabletMode = ReadTabletMode();

    platform::DisplayRotationHolder rotation;
    if (TabletMode == 1) rotation.Rotate(platform::Orientation::Landscape);

    platform::SetApplicationTitle(QString::fromUtf8(ApplicationTitle));
    {
        auto formMain = std::make_unique<TFormMain>();
        formMain->setWindowTitle(QString::fromUtf8(ApplicationTitle));
        auto dataModule = std::make_unique<TDataModuleDB>();
        formMain->show();
        try {
            QApplication::exec();
        } catch (const std::exception& e) {
            ShowException(QString::fromUtf8(e.what()));
        } catch (...) {
            ShowException(QString());
        }
    }

    CDBMain::Release();
    config.reset();
    rotation.Restore();
    systemParam.Restore();
    dupCheck.Close();
    return 0;
}

}  // namespace client
