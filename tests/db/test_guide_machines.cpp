// The administrator's guide's "several machines" followed as a new administrator follows it:
// two copies of the tree as a fresh clone holds it (the build shared), the server machine in a
// network namespace of its own at the guide's address, the training room's machine at its own,
// the guide's commands read from the guide itself and run as written.
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QTemporaryDir>
#include <cctype>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "client/Dbmain.h"
#include "client/_datamoduledb.h"
#include "platform/MessageBox.h"
#include "tests/support/MachineRun.h"
#include "tests/support/Machines.h"
#include "tests/support/TestDb.h"

namespace nettest {
extern std::string gNoNetwork;
}  // namespace nettest

namespace {

namespace fs = std::filesystem;
using solvane::test::Exec;
using solvane::test::InNamespace;
using solvane::test::Slurp;

const std::string kRoot = SOLVANE_SOURCE_DIR;

// The guide's section on several machines: its command blocks in order, and its text.
struct GuideSection {
    std::string text;
    std::vector<std::vector<std::string>> blocks;
};

GuideSection ReadGuide() {
    GuideSection g;
    const std::string guide = Slurp(kRoot + "/docs/admin-guide.ja.md");
    const size_t at = guide.find("## 2. 複数のパソコン");
    if (at == std::string::npos) return g;
    const size_t end = guide.find("\n## ", at + 4);
    g.text = guide.substr(at, end == std::string::npos ? std::string::npos : end - at);
    static const std::regex block("```\\n\\s*([^`]+?)\\n\\s*```");
    for (std::sregex_iterator i(g.text.begin(), g.text.end(), block), e; i != e; ++i) {
        std::vector<std::string> words;
        std::istringstream in((*i)[1].str());
        for (std::string w; in >> w;) words.push_back(w);
        g.blocks.push_back(words);
    }
    return g;
}

// Lines a person reads that hold words but no Japanese (rules of "=" and the like are no words).
std::string EnglishLines(const std::string& out) {
    std::string bad;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        bool letters = false, japanese = false;
        for (unsigned char c : line) {
            letters |= std::isalpha(c) != 0;
            japanese |= c >= 0x80;
        }
        if (letters && !japanese) bad += line + "\n";
    }
    return bad;
}

class GuideMachines : public ::testing::Test {
protected:
    // The guide's own addresses: nothing else of this host's network is in the test's namespaces.
    const std::string kServerAddress = "192.168.1.10";
    const std::string kMachineAddress = "192.168.1.20";

    void SetUp() override {
        if (!nettest::gNoNetwork.empty()) GTEST_SKIP() << nettest::gNoNetwork;
        ASSERT_TRUE(tmp_.isValid());
        root_ = tmp_.path().toStdString();
        ::chmod(root_.c_str(), 0755);
        // The shared build stands for the one a fresh clone's first scripts/run makes: marked as
        // prepared for the packages scripts/run installs, as its own first build marks it, so that
        // the clones' scripts/run only checks it is up to date.
        ASSERT_EQ(Exec({"bash", "-c",
                        "source \"$0\"/scripts/common.sh && "
                        "printf '%s\\n' \"${PACKAGES[*]}\" >\"$0\"/build/.solvane-packages",
                        kRoot}),
                  0);
        ns_ = "solvane-guide-" + std::to_string(::getpid());
        if (Exec({"ip", "netns", "add", ns_}) != 0) GTEST_SKIP() << "ip netns add failed";
        nsMade_ = true;
        ASSERT_EQ(InNamespace(ns_, {"ip", "link", "set", "lo", "up"}, nullptr), 0);
        if (Exec({"ip", "link", "add", "g0", "type", "veth", "peer", "name", "g1", "netns", ns_}) !=
            0)
            GTEST_SKIP() << "ip link add … type veth failed";
        ASSERT_EQ(Exec({"ip", "addr", "add", kMachineAddress + "/24", "dev", "g0"}), 0);
        ASSERT_EQ(Exec({"ip", "link", "set", "g0", "up"}), 0);
        ASSERT_EQ(
            InNamespace(ns_, {"ip", "addr", "add", kServerAddress + "/24", "dev", "g1"}, nullptr),
            0);
        ASSERT_EQ(InNamespace(ns_, {"ip", "link", "set", "g1", "up"}, nullptr), 0);
        server_ = Clone("server");
        machine_ = Clone("training1");
        oldCwd_ = QDir::currentPath();
    }

    void TearDown() override {
        client::CDBMain::Release();
        if (!oldCwd_.isEmpty()) QDir::setCurrent(oldCwd_);
        if (!server_.empty() && fs::exists(server_ + "/var/pg/data"))
            InNamespace(ns_, {server_ + "/scripts/pgcluster", "stop", server_ + "/var/pg"},
                        nullptr);
        if (nsMade_) Exec({"ip", "netns", "del", ns_});
    }

    // The tree as a clone holds it (the tracked files, as they are now), its build the shared one.
    std::string Clone(const std::string& name) {
        const std::string dir = root_ + "/" + name;
        fs::create_directories(dir);
        ::chmod(dir.c_str(), 0755);
        EXPECT_EQ(Exec({"bash", "-c",
                        "cd \"$0\" && git ls-files -z | tar -c --null -T - -f - | "
                        "tar -x -C \"$1\" -f -",
                        kRoot, dir}),
                  0);
        fs::create_symlink(kRoot + "/build", dir + "/build");
        fs::create_directories(dir + "/home");
        fs::create_directories(dir + "/run");
        ::chmod((dir + "/run").c_str(), 0700);
        return dir;
    }

    // A command of the guide run in `dir` as its machine's administrator runs it at a terminal
    // without a screen; what it prints (both streams) in *out.
    int OnMachine(const std::string& dir, const std::vector<std::string>& command, std::string* out,
                  bool server) {
        std::vector<std::string> argv = {"env",
                                         "--chdir=" + dir,
                                         "HOME=" + dir + "/home",
                                         "SOLVANE_BOOT_UNIT=0",
                                         "PG_FSYNC=off",
                                         "bash",
                                         "-c",
                                         "exec \"$@\" 2>&1",
                                         "-"};
        argv.insert(argv.end(), command.begin(), command.end());
        if (server) return InNamespace(ns_, argv, out);
        argv.insert(argv.begin(),
                    {"env", "-i", "PATH=/usr/sbin:/usr/bin:/sbin:/bin", "LANG=C.UTF-8"});
        return Exec(argv, out);
    }

    std::string OnServerSql(const std::string& sql) {
        std::string out;
        EXPECT_EQ(
            InNamespace(ns_,
                        {"bash", "-c",
                         "source \"$0\"/scripts/common.sh; machine_env \"$0\"/var; "
                         "psql -X -A -t -q -v ON_ERROR_STOP=1 -U velmora -d velmora -c \"$1\"",
                         server_, sql},
                        &out),
            0)
            << sql;
        out.erase(out.find_last_not_of("\n") + 1);
        return out;
    }

    QTemporaryDir tmp_;
    std::string root_, ns_, server_, machine_;
    QString oldCwd_;
    bool nsMade_ = false;
};

TEST_F(GuideMachines, TheGuidesStepsJoinAMachineThatSavesOnTheServer) {
    const GuideSection guide = ReadGuide();
    ASSERT_EQ(guide.blocks.size(), 3u) << "the guide's steps 1-3 each show one command";
    const auto& serve = guide.blocks[0];
    const auto& join = guide.blocks[1];
    auto joinRun = guide.blocks[2];
    ASSERT_GE(serve.size(), 2u);
    ASSERT_EQ(serve[0], "scripts/run");
    ASSERT_EQ(join[0], "scripts/network");
    ASSERT_EQ(joinRun[0], "scripts/run");
    const std::string machines = "scripts/network machines";
    ASSERT_NE(guide.text.find("`" + machines + "`"), std::string::npos);

    // 1. The server machine, served on its address; without a screen it stops at the program.
    std::string out;
    const int served = OnMachine(server_, serve, &out, true);
    SCOPED_TRACE(out);
    EXPECT_NE(out.find("画面が見つかりません"), std::string::npos) << "exit " << served;
    EXPECT_EQ(EnglishLines(out), "");
    EXPECT_EQ(Slurp(server_ + "/var/pg/port"), "5432\n") << "the guide's port, free here";
    ASSERT_EQ(OnServerSql("SELECT current_setting('listen_addresses')"),
              "127.0.0.1," + kServerAddress);

    // 2. The machine's joining file, in the folder the administrator is in.
    std::string joined;
    ASSERT_EQ(OnMachine(server_, join, &joined, true), 0) << joined;
    EXPECT_EQ(EnglishLines(joined), "");
    const std::string file = server_ + "/" + join.back() + ".solvane-join";
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0) << joined;
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_NE(joined.find(file), std::string::npos) << "says where the file is";

    // Carried on a USB stick to the machine, as the guide's path says.
    const std::string usb = root_ + "/usb";
    fs::create_directories(usb);
    ASSERT_EQ(Exec({"cp", "-p", file, usb + "/"}), 0);
    for (auto& w : joinRun)
        if (w.rfind("/media/usb/", 0) == 0) w = usb + w.substr(10);

    // 3. The machine joins; no database of its own; the carried file gone.
    std::string ran;
    OnMachine(machine_, joinRun, &ran, false);
    EXPECT_NE(ran.find("画面が見つかりません"), std::string::npos) << ran;
    EXPECT_EQ(EnglishLines(ran), "") << ran;
    EXPECT_FALSE(fs::exists(usb + "/" + join.back() + ".solvane-join"));
    EXPECT_FALSE(fs::exists(machine_ + "/var/pg")) << "no database on a joining machine";

    // 4. The list on the server says it has joined.
    std::string listed;
    std::vector<std::string> machinesCmd = {"scripts/network", "machines"};
    ASSERT_EQ(OnMachine(server_, machinesCmd, &listed, true), 0) << listed;
    EXPECT_EQ(EnglishLines(listed), "");
    EXPECT_NE(listed.find(join.back()), std::string::npos) << listed;
    EXPECT_NE(listed.find("参加済み"), std::string::npos) << listed;

    // The joined machine's training screen saves a patient's run on the server.
    EXPECT_EQ(OnServerSql(solvane::test::NewPatientSql(1000)), "");
    ASSERT_TRUE(solvane::test::BecomeMachine(machine_, machine_));
    client::CDBMain::Release();
    {
        platform::ScopedMessageBoxRecorder boxes;
        client::TDataModuleDB dm;
        client::PlayResult r = solvane::test::MachineRun(70, 1000);
        EXPECT_TRUE(dm.SaveHistory(1000, 0, r));
        EXPECT_EQ(boxes.Count(), 0u);
    }
    EXPECT_EQ(OnServerSql("SELECT COUNT(*) FROM tbl_TrainingHistory WHERE UserID = 1000"), "1");
}

}  // namespace
