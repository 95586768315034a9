#include "platform/Process.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace platform {

bool StartProgram(const QString& program, const QStringList& args, QString* error) {
    if (program.isEmpty()) {
        if (error) *error = QStringLiteral("no program is set");
        return false;
    }
    QProcess p;
    p.setProgram(program);
    p.setArguments(args);
    if (!p.startDetached()) {
        if (error) *error = p.errorString();
        return false;
    }
    return true;
}

bool OpenWithDefault(const QString& path) {
    const QUrl url = QUrl::fromUserInput(path, QString(), QUrl::AssumeLocalFile);
    return QDesktopServices::openUrl(url);
}

}  // namespace platform
