#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>

#include "platform/MessageBox.h"

namespace {

// A home with a documents folder, and an installation's data folder (holding
// the password file) that the programs run in.
class FileDialogStartTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp_.isValid());
        oldHome_ = qgetenv("HOME");
        oldConfig_ = qgetenv("XDG_CONFIG_HOME");
        oldCwd_ = QDir::currentPath();
        QDir(tmp_.path()).mkpath("home/Documents");
        QDir(tmp_.path()).mkpath("var/holm");
        QDir(tmp_.path()).mkpath("exports");
        QFile pass(path("var/pgpass"));
        ASSERT_TRUE(pass.open(QIODevice::WriteOnly));
        qputenv("HOME", path("home").toUtf8());
        qputenv("XDG_CONFIG_HOME", path("home/.config").toUtf8());
        ASSERT_TRUE(QDir::setCurrent(path("var")));
    }
    void TearDown() override {
        QDir::setCurrent(oldCwd_);
        qputenv("HOME", oldHome_);
        if (oldConfig_.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", oldConfig_);
    }
    QString path(const QString& name) const { return tmp_.path() + "/" + name; }

    QTemporaryDir tmp_;
    QByteArray oldHome_, oldConfig_;
    QString oldCwd_;
};

}  // namespace

TEST_F(FileDialogStartTest, NeverOpensInTheDataFolder) {
    const QString docs = path("home/Documents");
    const struct {
        QString asked, expected;
    } cases[] = {
        {QString(), docs},
        {path("var"), docs},
        {path("var/holm"), docs},
        {path("var/ZENT20261215101500.backup"), docs + "/ZENT20261215101500.backup"},
        {QStringLiteral("history.csv"), docs + "/history.csv"},  // relative to var/
        {QStringLiteral("."), docs},
        {path("exports"), path("exports")},
        {path("exports/graph.png"), path("exports/graph.png")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::FileDialogStart(c.asked), c.expected) << c.asked.toStdString();
}

TEST_F(FileDialogStartTest, HomeWhenThereIsNoDocumentsFolder) {
    ASSERT_TRUE(QDir(path("home/Documents")).removeRecursively());
    EXPECT_EQ(platform::FileDialogStart(QString()), path("home"));
    EXPECT_EQ(platform::FileDialogStart(path("var/a.txt")), path("home/a.txt"));
}

TEST_F(FileDialogStartTest, DialogsOfBothKindsOpenThere) {
    QStringList seen;
    platform::SetFileDialogHandler(
        [&](platform::FileDialogKind, const QString&, const QString& dir, const QString&) {
            seen << dir;
            return QString();
        });
    platform::GetOpenFileName(nullptr, QString(), QString(), QString());
    platform::GetSaveFileName(nullptr, QString(), QStringLiteral("karte.csv"), QString());
    platform::SetFileDialogHandler({});
    EXPECT_EQ(seen, QStringList({path("home/Documents"), path("home/Documents/karte.csv")}));
}
