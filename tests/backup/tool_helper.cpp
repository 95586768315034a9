// Test helper: tool_helper backup|restore FILE. Opens the backup window as
// ZENTBackup does, starts a dump to (or a restore from) FILE, answering its
// dialogs, and runs until it is ended. The access code is "dorlune".
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "backup/_dlgrestorepass.h"
#include "backup/_formmain.h"
#include "platform/MessageBox.h"
#include "tests/support/PersonInput.h"

namespace {

// Pressed through the window as a person does; a press that does not arrive ends the helper,
// so the test that runs it sees no tool start.
void PressOrEnd(QWidget* control) {
    if (const auto r = solvane::test::Press(control); !r) {
        std::fprintf(stderr, "%s\n", r.message());
        std::_Exit(3);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    QApplication app(argc, argv);
    const bool backup = std::strcmp(argv[1], "backup") == 0;
    platform::ScopedMessageBoxRecorder boxes;
    platform::ScopedFileDialogAnswers files;
    files.QueueAnswer(QString::fromLocal8Bit(argv[2]));
    backup::TMainForm form;
    backup::TMainForm::EndOnSignals(&form);
    form.show();
    QTimer::singleShot(0, &form, [&form, backup] {
        if (backup) {
            PressOrEnd(form.BitBtnDBDump);
            return;
        }
        // The code is asked once the dump has been looked at, off the window's thread.
        auto* poll = new QTimer(&form);
        poll->setInterval(20);
        QObject::connect(poll, &QTimer::timeout, &form, [&form, poll] {
            auto* d = form.findChild<backup::TDlgRestorePass*>("DlgRestorePass");
            if (!d || !d->isVisible()) return;
            poll->stop();
            if (!solvane::test::Type(d->EditPassword, "dorlune")) std::_Exit(3);
            PressOrEnd(d->BitBtnOk);
        });
        poll->start();
        PressOrEnd(form.BitBtnDBRestore);
    });
    app.exec();
    return 0;
}
