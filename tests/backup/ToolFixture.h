#pragma once
// The backup window with stand-in pg_dump/pg_restore programs that record
// their arguments and end with a chosen exit code.
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <utility>

#include "BackupFixture.h"
#include "backup/_dlgprogress.h"
#include "backup/_dlgrestorepass.h"
#include "platform/Cp932.h"
#include "platform/MessageBox.h"
#include "platform/Password.h"
#include "tests/support/PersonInput.h"

namespace backuptest {

inline const std::string& AccessCodeHash() {
    static const std::string h = platform::HashPassword("dorlune");
    return h;
}

// Types the code into the access-code dialog once it is up (the restore asks for it after the
// look at the dump, off the window's thread) and presses OK; cancels when it is still open
// afterwards.
inline void AnswerAccessCode(QWidget* owner, const QString& code) {
    auto* poll = new QTimer(owner);
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, owner, [owner, code, poll] {
        auto* d = owner->findChild<backup::TDlgRestorePass*>("DlgRestorePass");
        if (!d || !d->isVisible()) return;
        poll->deleteLater();
        poll->stop();
        EXPECT_TRUE(solvane::test::Type(d->EditPassword, code));
        QPointer<QWidget> open(d);
        EXPECT_TRUE(solvane::test::Press(d->BitBtnOk));
        if (open && open->isVisible()) {
            EXPECT_TRUE(solvane::test::Press(d->BitBtnCancel));
        }
    });
    poll->start();
}

// Runs `act` once the window named `name` under owner is up (a dialog the next press opens runs
// its own event loop, so the answer waits for it there).
inline void WhenShown(QWidget* owner, const char* name, std::function<void(QWidget*)> act) {
    auto* poll = new QTimer(owner);
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, owner, [owner, name, act, poll] {
        auto* d = owner->findChild<QWidget*>(QString::fromLatin1(name));
        if (!d || !d->isVisible()) return;
        poll->stop();
        poll->deleteLater();
        act(d);
    });
    poll->start();
}

class ToolFixture : public BackupFixture {
protected:
    void SetUp() override {
        BackupFixture::SetUp();
        QDir(tmp_.path()).mkpath("pg/bin");
        writeTool("pg_dump");
        writeTool("pg_restore");
        registerPg(path("pg"));
        setenv("FAKE_OUT", tmp_.path().toUtf8().constData(), 1);
        unsetenv("FAKE_EXIT");
        unsetenv("FAKE_GO");
        unsetenv("FAKE_STDERR");
        platform::SetFileDialogHandler([this](platform::FileDialogKind kind, const QString&,
                                              const QString& dir, const QString& filter) {
            dialogKinds.push_back(kind);
            dialogDirs.push_back(dir);
            dialogFilters.push_back(filter);
            if (fileAnswers.empty()) return QString();
            QString r = fileAnswers.front();
            fileAnswers.erase(fileAnswers.begin());
            if (whenAnswered) std::exchange(whenAnswered, {})();
            // A dump chosen to restore is there, the carer's own (the stand-in tool reads none).
            if (kind == platform::FileDialogKind::Open && !QFileInfo::exists(r)) {
                QFile dump(r);
                if (dump.open(QIODevice::WriteOnly)) dump.write("dump");
            }
            return r;
        });
    }
    void TearDown() override {
        platform::SetFileDialogHandler({});
        unsetenv("FAKE_OUT");
        unsetenv("FAKE_EXIT");
        unsetenv("FAKE_GO");
        unsetenv("FAKE_STDERR");
        BackupFixture::TearDown();
    }

    void writeTool(const char* name) {
        QFile f(path("pg/bin/") + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(
            "#!/bin/sh\n"
            // Asked whose dump it is: the fake dumps hold no identity, as dumps made before
            // there was one.
            "case \" $* \" in *\" --data-only \"*) exit 0;; esac\n"
            "printf '%s\\n' \"$@\" > \"$FAKE_OUT/args\"\n"
            "pwd > \"$FAKE_OUT/cwd\"\n"
            "echo \"$(basename \"$0\")\" >> \"$FAKE_OUT/calls\"\n"
            "o=$(readlink /proc/$$/fd/1); echo \"$o\" > \"$FAKE_OUT/stdout\"\n"
            // What it was given to read (a restore's dump).
            "cat > \"$FAKE_OUT/stdin\"\n"
            "while [ -n \"$FAKE_GO\" ] && [ ! -e \"$FAKE_GO\" ]; do sleep 0.02; done\n"
            // pg_dump writes to the file after -f, else to its standard output.
            "out=; prev=; for a; do [ \"$prev\" != -f ] || out=$a; prev=$a; done\n"
            "if [ -n \"$out\" ]; then printf 'dump of %s\\n' \"$*\" > \"$out\";\n"
            "else printf 'dump of %s\\n' \"$*\"; fi\n"
            "[ -z \"$FAKE_STDERR\" ] || printf '%b' \"$FAKE_STDERR\" >&2\n"
            "exit ${FAKE_EXIT:-0}\n");
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QStringList lines(const QString& name) const {
        QFile f(path(name));
        if (!f.open(QIODevice::ReadOnly)) return {};
        QStringList l = QString::fromUtf8(f.readAll()).split('\n');
        if (!l.isEmpty() && l.back().isEmpty()) l.pop_back();
        return l;
    }
    QStringList toolArgs() const { return lines("args"); }
    QStringList toolCalls() const { return lines("calls"); }
    // What the tool read on its standard input.
    QByteArray toolInput() const {
        QFile f(path("stdin"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Where the tool's standard output went (as it was named when the tool began).
    QString toolOutput() const { return lines("stdout").value(0); }
    // The file the dump was written to: hidden, beside the chosen name, renamed when done.
    static bool IsTempFor(const QString& arg, const QString& finalPath) {
        const QFileInfo a(arg), f(finalPath);
        return a.path() == f.path() && a.fileName().startsWith("." + f.fileName() + ".") &&
               a.fileName().endsWith(".part");
    }
    QStringList outFiles() const {
        return QDir(outDir()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                                        QDir::Name);
    }

    void setUpRestore() { setSetting("RestoreCodeHash", AccessCodeHash()); }

    std::vector<QString> fileAnswers;
    // Run once as the next file dialog is answered (what happens meanwhile elsewhere).
    std::function<void()> whenAnswered;
    std::vector<platform::FileDialogKind> dialogKinds;
    std::vector<QString> dialogDirs;
    std::vector<QString> dialogFilters;
};

}  // namespace backuptest
