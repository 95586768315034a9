// Test helper: tool_helper backup|restore FILE. Opens the backup window as
// ZENTBackup does, starts a dump to (or a restore from) FILE, answering its
// dialogs, and runs until it is ended. The access code is "dorlune".
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <cstring>

#include "backup/_dlgrestorepass.h"
#include "backup/_formmain.h"
#include "platform/MessageBox.h"

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    QApplication app(argc, argv);
    const bool backup = std::strcmp(argv[1], "backup") == 0;
    platform::ScopedMessageBoxRecorder boxes;
    platform::ScopedFileDialogAnswers files;
    files.QueueAnswer(QString::fromLocal8Bit(argv[2]));
    backup::TMainForm form;
    backup::TMainForm::EndOnSignals(&form);
    QTimer::singleShot(0, &form, [&form, backup] {
        if (backup) {
            form.BitBtnDBDump->click();
            return;
        }
        // The code is asked once the dump has been looked at, off the window's thread.
        auto* poll = new QTimer(&form);
        poll->setInterval(20);
        QObject::connect(poll, &QTimer::timeout, &form, [&form, poll] {
            auto* d = form.findChild<backup::TDlgRestorePass*>("DlgRestorePass");
            if (!d || !d->isVisible()) return;
            poll->stop();
            d->EditPassword->setText("dorlune");
            d->BitBtnOk->click();
        });
        poll->start();
        form.BitBtnDBRestore->click();
    });
    app.exec();
    return 0;
}
