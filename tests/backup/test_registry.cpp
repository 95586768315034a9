#include <QFileInfo>
#include <optional>

#include "BackupFixture.h"
#include "backup/LRegistry.h"
#include "tests/support/Environment.h"

using namespace backup;

namespace backuptest {

using RegistryTest = BackupFixture;

TEST_F(RegistryTest, KeysOpenOnlyWhenPresentAndValuesMustFit) {
    LRegistry key;
    EXPECT_FALSE(key.Open(RegistryRoot::LocalMachine, "SOFTWARE\\Nothing", KEY_READ));
    EXPECT_FALSE(key.IsOpen());
    std::string v = "stale";
    EXPECT_EQ(key.ReadString("x", v, 256), 0);
    EXPECT_TRUE(v.empty());

    setRegistry("SOFTWARE\\T", "Short", "ab");
    setRegistry("SOFTWARE\\T", "Kana", "あい");  // 4 bytes in CP932
    setRegistry("SOFTWARE\\T", "Long", std::string(255, 'x'));
    ASSERT_TRUE(key.Open(RegistryRoot::LocalMachine, "software\\t", KEY_READ));  // case-insensitive
    EXPECT_EQ(key.ReadString("Short", v, 256), 3);
    EXPECT_EQ(v, "ab");
    EXPECT_EQ(key.ReadString("Kana", v, 5), 5);
    EXPECT_EQ(v, "あい");
    EXPECT_EQ(key.ReadString("Kana", v, 4), 0) << "a value that does not fit is not cut";
    EXPECT_TRUE(v.empty());
    EXPECT_EQ(key.ReadString("Long", v, 256), 256);
    EXPECT_EQ(key.ReadString("Long", v, 255), 0);
    EXPECT_EQ(key.ReadString("Missing", v, 256), 0);
    key.Close();
    EXPECT_FALSE(key.IsOpen());
    EXPECT_EQ(key.ReadString("Short", v, 256), 0);
}

TEST_F(RegistryTest, FindPgBinDirFollowsTheInstallerKeys) {
    TMainForm form;
    // No installer key: the distribution's programs of the server's version.
    form.ServerVersion = [](const InstallSettings&, platform::ServerFault*) { return 150004; };
    const bool installed = QFileInfo("/usr/lib/postgresql/15/bin/pg_dump").isExecutable();
    EXPECT_EQ(form.FindPgBinDir(), installed ? QString("/usr/lib/postgresql/15/bin/") : QString());
    const struct {
        int versionNum;
        const char* dir;
    } versions[] = {{150004, "/usr/lib/postgresql/15/bin/"},
                    {160002, "/usr/lib/postgresql/16/bin/"},
                    {100000, "/usr/lib/postgresql/10/bin/"},
                    {90624, "/usr/lib/postgresql/9.6/bin/"}};
    for (const auto& v : versions) EXPECT_EQ(DistributionPgBinDir(v.versionNum), v.dir);

    struct Case {
        const char* productCode;  // nullptr: value not set
        const char* baseDir;      // nullptr: installation key missing
        QString expected;
    };
    const Case cases[] = {
        {"{A}", "/opt/pg/", "/opt/pg/bin/"},
        {"{B}", "/opt/pg two", "/opt/pg two/bin/"},
        {"{C}", "C:\\PostgreSQL\\8.2\\", "C:/PostgreSQL/8.2/bin/"},
        {"{D}", nullptr, ""},
        {"", "/opt/pg/", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.productCode);
        QFile::remove(registry_);
        QFile f(registry_);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.close();
        setRegistry("SOFTWARE\\PostgreSQL\\Services\\pgsql-8.2", "Display Name", "PostgreSQL");
        if (c.productCode)
            setRegistry("SOFTWARE\\PostgreSQL\\Services\\pgsql-8.2", "Product Code", c.productCode);
        if (c.baseDir)
            setRegistry(std::string("SOFTWARE\\PostgreSQL\\Installations\\") + c.productCode,
                        "Base Directory", c.baseDir);
        EXPECT_EQ(form.FindPgBinDir(), c.expected);
    }
}

TEST_F(RegistryTest, InstallSettingsHaveNoBuiltInSecrets) {
    InstallSettings d = ReadInstallSettings();
    EXPECT_EQ(d.database, "velmora");
    EXPECT_EQ(d.appRole, "velmora");
    EXPECT_TRUE(d.restoreCodeHash.empty());

    setSetting("Database", "other");
    setSetting("ApplicationRole", "app");
    setSetting("RestoreCodeHash", "$argon2id$x");
    setSetting("Host", "db.local");
    setSetting("Port", "6543");
    InstallSettings s = ReadInstallSettings();
    EXPECT_EQ(s.database, "other");
    EXPECT_EQ(s.appRole, "app");
    EXPECT_EQ(s.restoreCodeHash, "$argon2id$x");
    EXPECT_EQ(s.host, "db.local");
    EXPECT_EQ(s.port, "6543");
}

using solvane::test::ScopedEnv;

TEST(ToolCommands, ArgumentListsCarryNamesWholeAndNoPassword) {
    InstallSettings s;
    s.host = "db.local";
    s.port = "6543";
    ScopedEnv host("PGHOST", nullptr);
    ScopedEnv port("PGPORT", "7777");

    CToolCommand d = MakeDumpCommand("/pg/bin/", s, "/backups/my dir", "a b \"c\"");
    EXPECT_EQ(d.program, "/pg/bin/pg_dump");
    // The dump goes to the tool's standard output; the chosen name is ours alone.
    EXPECT_EQ(WithoutServer(d.arguments), QStringList({"-b", "-Fc", "-w"}));
    EXPECT_EQ(d.outputFile, "/backups/my dir/a b \"c\".backup");
    EXPECT_EQ(d.workingDirectory, "/backups/my dir");
    EXPECT_EQ(d.environment.value("PGHOST"), "db.local") << "a setting fills in a missing variable";
    EXPECT_EQ(d.environment.value("PGPORT"), "7777") << "the environment wins over the setting";

    CToolCommand r = MakeRestoreCommand("/pg/bin/", s, "/backups", nullptr);
    EXPECT_EQ(r.program, "/pg/bin/pg_restore");
    // No file name: the dump comes on the tool's standard input.
    EXPECT_EQ(WithoutServer(r.arguments),
              QStringList({"-c", "--if-exists", "-1", "--no-owner", "-w"}))
        << "the owner role replays the dump, never a superuser";
    // The server as libpq reads it: every setting whole, the certificate checked for a host on
    // the network, dead peers found in seconds.
    for (const QStringList& a : {d.arguments, r.arguments}) {
        auto server = ServerOf(a);
        EXPECT_EQ(server["host"], "db.local");
        EXPECT_EQ(server["port"], "7777") << "the environment wins over the setting";
        EXPECT_EQ(server["dbname"], "velmora");
        EXPECT_EQ(server["user"], "velmora");
        EXPECT_EQ(server["sslmode"], "verify-full");
        EXPECT_EQ(server["keepalives"], "1");
        EXPECT_FALSE(server["tcp_user_timeout"].empty());
        EXPECT_EQ(server.count("password"), 0u);
    }
    for (const QString& a : d.arguments + r.arguments)
        EXPECT_FALSE(a.contains("pass", Qt::CaseInsensitive));
}

}  // namespace backuptest
