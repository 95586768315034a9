// The administration program's own parts: its catalogue, its state file, its table of commands.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "admin/Adminrun.h"
#include "admin/Commands.h"
#include "admin/Installstate.h"
#include "admin/Messages.h"

namespace {

// Every text a person reads is Japanese: each holds characters outside ASCII, beyond the
// values put in.
TEST(AdminMessages, EveryTextIsThereAndJapanese) {
    for (int i = 0; i < static_cast<int>(admin::Msg::kCount); ++i) {
        const std::string text = admin::RawText(static_cast<admin::Msg>(i));
        bool japanese = false;
        for (unsigned char c : text) japanese |= c >= 0x80;
        EXPECT_TRUE(japanese) << "text " << i << ": " << text;
    }
}

TEST(AdminMessages, ValuesGoWhereTheTextSays) {
    EXPECT_EQ(admin::Text(admin::Msg::NoSuchMachine, {"nosuch", "tab1, office"}),
              "「nosuch」という機械はありません。参加している機械: tab1, office");
}

// What is written is read back the same; a line it does not know is refused, not dropped.
TEST(AdminState, ReadsBackWhatItWrites) {
    admin::CInstallState s;
    s.Served = {"10.0.0.1", "fd00::2"};
    s.CrlNumber = 7;
    s.Machines.push_back({"tab-1", {"10.0.0.5"}, "c2FsdA==", true, false});
    s.Machines.push_back({"office", {}, "", true, true});
    s.Certificates.push_back({"1A2B", "office", true});
    admin::CInstallState back;
    ASSERT_TRUE(back.Parse(s.Format()));
    EXPECT_EQ(back.Format(), s.Format());
    EXPECT_EQ(back.Machines.size(), 2u);
    EXPECT_TRUE(back.Machines[1].Revoked);
    for (const char* bad : {"served", "machine=a;b", "crl_number=x", "other=1"})
        EXPECT_FALSE(back.Parse(std::string(bad) + "\n")) << bad;
}

// Each command name is once in its group, each group once in the table.
TEST(AdminCommands, NamesAreUnique) {
    std::set<std::string> groups;
    for (const auto& g : admin::CommandGroups()) {
        EXPECT_TRUE(groups.insert(g.Name).second) << g.Name;
        std::set<std::string> names;
        for (const auto& c : g.Commands()) EXPECT_TRUE(names.insert(c.Name).second) << c.Name;
        EXPECT_FALSE(names.empty()) << g.Name;
    }
}

// The engine's folders of a machine made by root (an administrator at a fresh standby or monitor):
// the server's account, which writes in them, owns them and passes through var/ to them, whether
// var/ is new, private to root, or the folder is there already.
TEST(AdminFolders, TheServerAccountWritesInItsFoldersUnderVar) {
    struct Case {
        const char* name;
        bool varThere;
        bool folderThere;
    };
    for (const Case& c :
         {Case{"a fresh machine", false, false}, Case{"var/ private to its maker", true, false},
          Case{"the folder there already", true, true}}) {
        char dir[] = "/tmp/solvane-folders-XXXXXX";
        ASSERT_NE(::mkdtemp(dir), nullptr);
        ::chmod(dir, 0755);
        const std::string var = std::string(dir) + "/var", folder = var + "/engine";
        if (c.varThere) std::filesystem::create_directory(var);
        if (c.varThere) ::chmod(var.c_str(), 0700);
        if (c.folderThere) std::filesystem::create_directory(folder);
        std::string error;
        ASSERT_TRUE(admin::MakeServerAccountFolder(folder, error)) << c.name << ": " << error;
        struct stat st {};
        ASSERT_EQ(::stat(folder.c_str(), &st), 0) << c.name;
        const bool root = ::geteuid() == 0;
        EXPECT_EQ(static_cast<int>(st.st_uid),
                  root ? admin::ServerAccountUid() : static_cast<int>(::getuid()))
            << c.name;
        EXPECT_EQ(st.st_mode & 07777, 0700u) << c.name;
        const std::vector<std::string> touch =
            root ? std::vector<std::string>{"runuser", "-u",    admin::ServerAccountName(),
                                            "--",      "touch", folder + "/written"}
                 : std::vector<std::string>{"touch", folder + "/written"};
        const admin::CToolResult wrote = admin::RunTool(touch);
        EXPECT_EQ(wrote.Status, 0) << c.name << ": " << wrote.Err;
        std::filesystem::remove_all(dir);
    }
}

// After `standby register` the server's database is its keeper's: the script starts the keeper
// at once and says so when the database answers, so the training room saves again before the
// standby copies from it; a register refused starts nothing and waits for nothing. The keeper and
// pg_isready are stand-ins: the keeper leaves a mark, the database answers once it is there.
TEST(AdminStandbyScript, RegisterStartsTheKeeperAndWaitsForTheDatabase) {
    struct Case {
        const char* name;
        int registerStatus;
        bool keeperStarted;
        const char* says;
    };
    for (const Case& c : {Case{"registered", 0, true, "番人を起動しました。"},
                          Case{"refused", 1, false, "refused by the stand-in"}}) {
        char dir[] = "/tmp/solvane-register-XXXXXX";
        ASSERT_NE(::mkdtemp(dir), nullptr);
        const std::string root = dir;
        std::filesystem::create_directories(root + "/scripts");
        std::filesystem::create_directories(root + "/build/bin");
        std::filesystem::create_directories(root + "/tools");
        std::filesystem::create_directories(root + "/var/pg");
        std::filesystem::copy_file(std::string(SOLVANE_SOURCE_DIR) + "/scripts/standby",
                                   root + "/scripts/standby");
        auto script = [](const std::string& path, const std::string& body) {
            std::ofstream(path) << "#!/bin/sh\n" << body;
            ::chmod(path.c_str(), 0755);
        };
        script(root + "/build/bin/solvane-admin",
               "case \"$2\" in\n  register) [ " + std::to_string(c.registerStatus) +
                   " = 0 ] || { echo 'refused by the stand-in' >&2; exit 1; } ;;\n"
                   "  keeper) sleep 1; touch \"$SOLVANE_VAR/keeper.ran\" ;;\nesac\n");
        script(root + "/tools/pg_isready",
               "touch \"$SOLVANE_VAR/asked\"\n[ -e \"$SOLVANE_VAR/keeper.ran\" ]\n");
        std::ofstream(root + "/var/pg/port") << "5432\n";
        const std::string path = root + "/tools:" + std::getenv("PATH");
        const admin::CToolResult r =
            admin::RunTool({"env", "PATH=" + path, "SOLVANE_VAR=" + root + "/var", "bash",
                            root + "/scripts/standby", "register"});
        EXPECT_EQ(r.Status, c.registerStatus) << c.name << ": " << r.Out << r.Err;
        EXPECT_NE((r.Out + r.Err).find(c.says), std::string::npos)
            << c.name << ": " << r.Out << r.Err;
        // The database is waited for only after a register that was done.
        EXPECT_EQ(std::filesystem::exists(root + "/var/asked"), c.keeperStarted) << c.name;
        EXPECT_EQ(std::filesystem::exists(root + "/var/keeper.ran"), c.keeperStarted) << c.name;
        std::filesystem::remove_all(root);
    }
}

// A tool that starts a server of its own leaves it holding the tool's pipes (as pg_ctl and the
// engine's keeper can): the program takes all the tool wrote and its status, and does not wait
// for that server, which is still running when the tool's result is back.
TEST(AdminRun, AToolsOwnServerHoldingItsPipesDoesNotHoldTheProgram) {
    struct Case {
        const char* script;
        int status;
        size_t written;  // bytes the tool itself wrote before the line with the server's number
    };
    const Case cases[] = {
        {"sleep 300 & echo $!", 0, 0},
        {"sleep 300 & echo $!; exit 3", 3, 0},
        {"yes x | head -c 300000; echo; sleep 300 & echo $!", 0, 300001},
        {"sleep 300 >&2 & echo $!", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const admin::CToolResult r = admin::RunTool({"sh", "-c", c.script});
        EXPECT_EQ(r.Status, c.status);
        ASSERT_GT(r.Out.size(), c.written) << r.Out.size();
        EXPECT_EQ(r.Out.find_first_not_of("x\n"), c.written);
        const pid_t server = static_cast<pid_t>(std::stol(r.Out.substr(c.written)));
        EXPECT_EQ(::kill(server, 0), 0) << "the tool's server had ended: it was waited for";
        ::kill(server, SIGKILL);
    }
}

}  // namespace
