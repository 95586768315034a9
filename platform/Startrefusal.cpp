#include "platform/Startrefusal.h"

#include <QPalette>
#include <QWidget>

#include "platform/Application.h"
#include "platform/MessageBox.h"

namespace platform {

void ShowStartRefusal(const QString& text, const QString& caption) {
    QWidget backdrop;
    backdrop.setObjectName(QStringLiteral("FormStartBackdrop"));
    backdrop.setWindowTitle(caption);
    QPalette pal = backdrop.palette();
    pal.setColor(QPalette::Window, Qt::black);
    backdrop.setPalette(pal);
    backdrop.setAutoFillBackground(true);
    KeepShown(&backdrop);
    // Above the running program, which raises itself when a refused start knocks; the box,
    // owned by it, stands above it in turn.
    backdrop.setWindowFlag(Qt::WindowStaysOnTopHint);
    backdrop.setWindowState(Qt::WindowMaximized);
    backdrop.show();
    ShowMessageBox(&backdrop, text, caption, MsgIcon::Warning);
}

}  // namespace platform
