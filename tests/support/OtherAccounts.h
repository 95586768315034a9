#pragma once
// Two real accounts of this machine, for a test program's probes as another account: made with
// useradd the first time a test asks (the tests run as root), each with its own private group,
// and removed with userdel when the program ends. Their names carry the program's process id,
// so test programs running side by side never share or remove each other's.
#include <grp.h>
#include <pwd.h>
#include <sys/types.h>
#include <unistd.h>

#include <QDir>
#include <QProcess>
#include <QStringList>
#include <QThread>
#include <cstdlib>
#include <string>
#include <vector>

namespace solvane::test {

struct OtherAccount {
    std::string Name;
    uid_t Uid = 0;
    gid_t Gid = 0;  // its private group
};

namespace detail {

// useradd and userdel lock the account files; another program's change meanwhile is waited for.
inline bool RunAccountTool(const QString& tool, const QStringList& args) {
    for (int attempt = 0; attempt < 50; ++attempt) {
        QProcess p;
        p.start(tool, args);
        if (!p.waitForFinished(30000)) {
            p.kill();
            p.waitForFinished();
            return false;
        }
        if (p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0) return true;
        // 1: the files could not be locked (or changed) now.
        if (p.exitCode() != 1 && p.exitCode() != 10) return false;
        QThread::msleep(100);
    }
    return false;
}

struct AccountsHeld {
    std::vector<OtherAccount> Made;
    ~AccountsHeld() {
        for (const OtherAccount& a : Made) {
            // Qt makes an account without XDG_RUNTIME_DIR a runtime folder of its own in /tmp.
            QDir(QStringLiteral("/tmp/runtime-") + QString::fromStdString(a.Name))
                .removeRecursively();
            RunAccountTool(QStringLiteral("userdel"), {QString::fromStdString(a.Name)});
        }
    }
};

}  // namespace detail

// The two accounts; empty when this program is not root or they cannot be made (the test that
// needs them says so and stops).
inline const std::vector<OtherAccount>& OtherAccounts() {
    static detail::AccountsHeld held;
    static const bool made = [] {
        if (::geteuid() != 0) return false;
        for (const char* suffix : {"a", "b"}) {
            const std::string name = "slvt" + std::to_string(::getpid()) + suffix;
            // No home, no login: an account that only owns files.
            if (!detail::RunAccountTool(
                    QStringLiteral("useradd"),
                    {QStringLiteral("--no-create-home"), QStringLiteral("--user-group"),
                     QStringLiteral("--shell"), QStringLiteral("/usr/sbin/nologin"),
                     QString::fromStdString(name)}))
                return false;
            const passwd* pw = ::getpwnam(name.c_str());
            if (!pw) return false;
            held.Made.push_back({name, pw->pw_uid, pw->pw_gid});
        }
        return true;
    }();
    static const std::vector<OtherAccount> none;
    return made ? held.Made : none;
}

// argv run as the account (its uid, its group), from the working directory of this program;
// its exit code, or -1 when it did not run or end normally.
inline int RunAs(const OtherAccount& who, const QStringList& argv) {
    QProcess p;
    p.start(QStringLiteral("setpriv"),
            QStringList{QStringLiteral("--reuid=%1").arg(who.Uid),
                        QStringLiteral("--regid=%1").arg(who.Gid), QStringLiteral("--clear-groups"),
                        QStringLiteral("--")} +
                argv);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit) {
        p.kill();
        p.waitForFinished();
        return -1;
    }
    return p.exitCode();
}

}  // namespace solvane::test
