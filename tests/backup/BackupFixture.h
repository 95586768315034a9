#pragma once
// A private start directory and registry store for one test, and helpers to
// drive the backup tool's window.
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>

#include "backup/_formmain.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "tests/support/Waits.h"

namespace backuptest {

// A tool's arguments with the server's connection string (after "--dbname") taken out.
inline QStringList WithoutServer(QStringList args) {
    const qsizetype i = args.indexOf("--dbname");
    if (i >= 0) args.remove(i, std::min<qsizetype>(2, args.size() - i));
    return args;
}

// That connection string as libpq reads it.
inline std::map<std::string, std::string> ServerOf(const QStringList& args) {
    std::map<std::string, std::string> out;
    const qsizetype i = args.indexOf("--dbname");
    if (i < 0 || i + 1 >= args.size()) return out;
    char* error = nullptr;
    PQconninfoOption* o = PQconninfoParse(args[i + 1].toUtf8().constData(), &error);
    PQfreemem(error);
    for (PQconninfoOption* p = o; p && p->keyword; ++p)
        if (p->val) out[p->keyword] = p->val;
    PQconninfoFree(o);
    return out;
}

class BackupFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp_.isValid());
        oldCwd_ = QDir::currentPath();
        QDir(tmp_.path()).mkpath("start");
        QDir(tmp_.path()).mkpath("out");
        ASSERT_TRUE(QDir::setCurrent(startDir()));
        registry_ = tmp_.path() + "/registry.ini";
        setenv("SOLVANE_REGISTRY_FILE", registry_.toUtf8().constData(), 1);
        // The store exists even when it holds nothing yet.
        QFile f(registry_);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    void TearDown() override {
        QDir::setCurrent(oldCwd_);
        unsetenv("SOLVANE_REGISTRY_FILE");
    }

    QString startDir() const { return tmp_.path() + "/start"; }
    QString outDir() const { return tmp_.path() + "/out"; }
    QString path(const QString& name) const { return tmp_.path() + "/" + name; }

    void setRegistry(const std::string& key, const std::string& name, const std::string& value) {
        ASSERT_TRUE(platform::WriteIniString(registry_.toStdString(), "HKEY_LOCAL_MACHINE\\" + key,
                                             name, value));
    }
    void setSetting(const std::string& name, const std::string& value) {
        setRegistry(backup::kSettingsKey, name, value);
    }
    // Registers an installation whose programs are in baseDir/bin.
    void registerPg(const QString& baseDir) {
        setRegistry("SOFTWARE\\PostgreSQL\\Services\\pgsql-8.2", "Product Code", "{TEST-1}");
        setRegistry("SOFTWARE\\PostgreSQL\\Installations\\{TEST-1}", "Base Directory",
                    baseDir.toStdString());
    }

    std::string logText() const {
        std::string bytes;
        platform::ReadFileBytes((startDir() + "/ZENTBackup.log").toStdString(), bytes);
        return bytes;
    }

    // Runs the event loop until pred holds; the bound only keeps a broken
    // build from hanging.
    static bool WaitFor(const std::function<bool()>& pred, int boundMs = 120000) {
        return solvane::test::WaitUntil(pred, std::chrono::milliseconds(boundMs), [] {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        });
    }

    QTemporaryDir tmp_;
    QString oldCwd_;
    QString registry_;
};

}  // namespace backuptest
