// Two machines of a care home on one host: the server in a network namespace of its own, reached
// over a veth link from this process's own namespace, where the joined machines live as folders
// of their own (var/, HOME, runtime folder; no cluster), each set up from its joining file by the
// set-up scripts and given the environment scripts/run gives its programs.
#pragma once
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "backup/_formmain.h"
#include "client/Dbmain.h"
#include "client/Libpqclass.h"
#include "client/_datamoduledb.h"
#include "manager/shell/Dbmain.h"
#include "manager/shell/_datamoduledb.h"
#include "platform/MessageBox.h"
#include "platform/Serverlink.h"
#include "tests/support/MachineRun.h"
#include "tests/support/Machines.h"
#include "tests/support/TestDb.h"

namespace nettest {

// Why this host cannot give the test networks of its own; empty: it can (network_main.cpp).
extern std::string gNoNetwork;

inline const std::string kRoot = SOLVANE_SOURCE_DIR;
inline const std::string kServerAddress = "10.47.0.1";
inline const std::string kMachineAddress = "10.47.0.2";

using solvane::test::RunProgram;

using solvane::test::Exec;
using solvane::test::Slurp;

class TwoMachines : public ::testing::Test {
protected:
    void SetUp() override {
        if (!gNoNetwork.empty()) GTEST_SKIP() << gNoNetwork;
        ASSERT_TRUE(tmp_.isValid());
        root_ = tmp_.path().toStdString();
        // The server's account passes through to its cluster.
        ::chmod(root_.c_str(), 0755);
        ns_ = "solvane-net-" + std::to_string(::getpid());
        // Where the host does not give namespaces or veth pairs (a container), the test says why.
        if (Exec({"ip", "netns", "add", ns_}) != 0)
            GTEST_SKIP() << "ip netns add failed: no network namespace for the server machine";
        nsMade_ = true;
        ASSERT_EQ(InServer({"ip", "link", "set", "lo", "up"}), 0);
        if (Exec({"ip", "link", "add", "c0", "type", "veth", "peer", "name", "s0", "netns", ns_}) !=
            0)
            GTEST_SKIP() << "ip link add … type veth failed: no link between the two machines";
        ASSERT_EQ(Exec({"ip", "addr", "add", kMachineAddress + "/24", "dev", "c0"}), 0);
        ASSERT_EQ(Exec({"ip", "link", "set", "c0", "up"}), 0);
        ASSERT_EQ(InServer({"ip", "addr", "add", kServerAddress + "/24", "dev", "s0"}), 0);
        ASSERT_EQ(InServer({"ip", "link", "set", "s0", "up"}), 0);

        // The server machine, as scripts/run makes it, then serving its network address.
        server_ = root_ + "/server/var";
        ASSERT_TRUE(solvane::test::MakeServerMachine(kRoot, ns_, server_, SOLVANE_HASHPW));
        clusterUp_ = true;
        ASSERT_EQ(Network({"serve", kServerAddress}), 0);
        // Its own namespace: 5432 is free there, so the server moved to it.
        EXPECT_EQ(Slurp(server_ + "/pg/port"), "5432\n");
        for (const char* m : {"tab1", "office"}) {
            const std::string file = root_ + "/" + m + ".solvane-join";
            ASSERT_EQ(Network({"join", m, file}), 0);
            struct stat st {};
            ASSERT_EQ(::stat(file.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, 0600u) << "the joining file holds a password";
            ApplyJoin(m, file);
        }
        oldCwd_ = QDir::currentPath();
    }

    void TearDown() override {
        client::CDBMain::Release();
        if (!oldCwd_.isEmpty()) QDir::setCurrent(oldCwd_);
        if (fake_) {
            fake_->kill();
            fake_->waitForFinished();
        }
        if (clusterUp_) InServer({kRoot + "/scripts/pgcluster", "stop", server_ + "/pg"});
        if (nsMade_) Exec({"ip", "netns", "del", ns_});
    }

    // Once a cable is put back, until the server machine answers on `port` again: a link just
    // set up may drop what it is given for a moment on a busy machine, and the network is back
    // for a care home when the server answers.
    static void WaitUntilServerAnswers(int port) {
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_port = htons(static_cast<uint16_t>(port));
        ::inet_pton(AF_INET, kServerAddress.c_str(), &at.sin_addr);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (;;) {
            const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            const timeval wait{1, 0};
            ::setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
            const bool answered = ::connect(s, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0;
            ::close(s);
            if (answered || std::chrono::steady_clock::now() > deadline) return;
            ::usleep(100 * 1000);
        }
    }

    int InServer(std::vector<std::string> argv, std::string* out = nullptr) {
        return solvane::test::InNamespace(ns_, std::move(argv), out);
    }
    int Network(const std::vector<std::string>& args, std::string* out = nullptr) {
        std::vector<std::string> argv = {"env", "SOLVANE_VAR=" + server_, "SOLVANE_SERVE_PORT=5432",
                                         kRoot + "/scripts/network"};
        argv.insert(argv.end(), args.begin(), args.end());
        return InServer(argv, out);
    }
    // A psql statement on the server machine, with the server machine's own environment.
    std::string OnServer(const std::string& sql) {
        std::string out;
        EXPECT_EQ(InServer({"bash", "-c",
                            "source \"$0\"/scripts/common.sh; machine_env \"$1\"; "
                            "psql -X -A -t -q -v ON_ERROR_STOP=1 -U velmora -d velmora -c \"$2\"",
                            kRoot, server_, sql},
                           &out),
                  0)
            << sql;
        out.erase(out.find_last_not_of("\n") + 1);
        return out;
    }

    void ApplyJoin(const std::string& machine, const std::string& file) {
        const std::string home = root_ + "/" + machine;
        ASSERT_TRUE(solvane::test::ApplyJoinFile(kRoot, home, file));
        EXPECT_FALSE(QFile::exists(QString::fromStdString(file))) << "deleted once used";
        EXPECT_FALSE(QDir(QString::fromStdString(home + "/var/pg")).exists()) << "no cluster";
    }

    // This process becomes the machine: the environment scripts/run gives its programs, its HOME
    // and runtime folder, its var/ as the working directory.
    void Become(const std::string& machine) {
        ASSERT_TRUE(solvane::test::BecomeMachine(kRoot, root_ + "/" + machine));
        client::CDBMain::Release();
        manager::CDBMain::Release();
    }

    PGconn* ConnectAsMachine() {
        platform::ServerTarget t;
        t.database = solvane::test::Env("SOLVANE_PG_DBNAME", "velmora");
        return platform::ConnectServer(t);
    }

    // ZENTBackup's dump on the machine this process has become, with the tool of the server's
    // version, as its window starts it: folder/name.backup, whole.
    std::string DumpHere(const std::string& folder, const std::string& name) {
        const backup::InstallSettings s = backup::ReadInstallSettings();
        const int version = backup::AskServerVersion(s);
        EXPECT_GT(version, 0);
        backup::CToolCommand cmd =
            backup::MakeDumpCommand(backup::DistributionPgBinDir(version), s,
                                    QString::fromStdString(folder), QString::fromStdString(name));
        QProcess p;
        p.setProcessEnvironment(cmd.environment);
        p.setWorkingDirectory(cmd.workingDirectory);
        p.setStandardOutputFile(cmd.outputFile);
        p.start(cmd.program, cmd.arguments);
        EXPECT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        QFile dump(cmd.outputFile);
        EXPECT_TRUE(dump.open(QIODevice::ReadOnly));
        EXPECT_EQ(dump.read(5), "PGDMP");
        return cmd.outputFile.toStdString();
    }

    void AddPatient(int id) { EXPECT_EQ(OnServer(solvane::test::NewPatientSql(id)), ""); }
    static client::PlayResult Run1(int mark) { return solvane::test::MachineRun(mark, 1000); }

    QTemporaryDir tmp_;
    std::string root_, ns_, server_;
    QString oldCwd_;
    bool nsMade_ = false, clusterUp_ = false;
    std::unique_ptr<QProcess> fake_;
};

}  // namespace nettest
