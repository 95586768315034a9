#include "admin/cli_standby.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

#include "admin/Messages.h"

namespace admin {

bool EngineNodeHere(const CInstallation& at, platform::EngineNode& node) {
    node = {};
    node.var = at.Var;
    return Exists(platform::EngineHome(node)) && Exists(platform::EnginePgData(node));
}

CToolResult RunEngine(const platform::EngineNode& node, const std::vector<std::string>& argv) {
    std::vector<std::string> all = {"env", "-i"};
    for (const std::string& e : platform::EngineCommandEnvironment(node)) all.push_back(e);
    all.insert(all.end(), argv.begin(), argv.end());
    return RunAsServerAccount(all);
}

platform::EngineState AskEngine(const platform::EngineNode& node) {
    const CToolResult r = RunEngine(node, platform::ShowStateArguments(node));
    if (!r.Ok()) return {};
    return platform::ParseEngineState(r.Out);
}

namespace {

// Trouble the engine reports: no node or two taking writes, a node it cannot reach, a node on
// its way between states.
bool Trouble(const platform::EngineState& st) {
    if (!st.read || platform::WritableNodes(st) != 1 || st.nodes.size() < 2) return true;
    for (const auto& n : st.nodes)
        if (!n.healthy || n.reported != n.assigned) return true;
    return false;
}

int Status(const CInstallation& at, const Args& args) {
    if (!args.empty()) return WrongUse("standby");
    platform::EngineNode node;
    if (!EngineNodeHere(at, node)) return Fail(Text(Msg::NoEngineHere, {at.Var}));
    const platform::EngineState st = AskEngine(node);
    Say(platform::EngineStateText(st));
    return Trouble(st) ? 3 : 0;
}

int Switchover(const CInstallation& at, const Args& args) {
    if (!args.empty()) return WrongUse("standby");
    platform::EngineNode node;
    if (!EngineNodeHere(at, node)) return Fail(Text(Msg::NoEngineHere, {at.Var}));
    const platform::EngineState before = AskEngine(node);
    if (Trouble(before)) {
        Complain(platform::EngineStateText(before));
        return Fail(Text(Msg::SwitchoverNotNow));
    }
    Say(Text(Msg::SwitchoverStarted));
    // The engine waits until the standby has every save, promotes it and makes the old server
    // its standby; the programs follow by themselves.
    const CToolResult r = RunEngine(node, platform::SwitchoverArguments(node));
    const platform::EngineState after = AskEngine(node);
    Say(platform::EngineStateText(after));
    if (!r.Ok() || Trouble(after)) return Fail(Text(Msg::SwitchoverFailed, {r.Err}));
    Say(Text(Msg::SwitchoverDone));
    return 0;
}

std::atomic<pid_t> gKeeper{-1};
std::atomic<bool> gStopping{false};

void PassOnStop(int) {
    gStopping = true;
    const pid_t p = gKeeper;
    if (p > 0) ::kill(p, SIGTERM);
}

// The engine's keeper (`pg_autoctl run`) as this machine's service, in the foreground: what
// scripts/run and the machine's service start on the server, the standby and the monitor
// instead of the database itself. The keeper gives up when it cannot reach the monitor at its
// start (a cable out); it is started again until it ends cleanly (`pg_autoctl stop`, or this
// command told to stop).
int Keeper(const CInstallation& at, const Args& args) {
    if (!args.empty()) return WrongUse("standby");
    platform::EngineNode node;
    if (!EngineNodeHere(at, node)) return Fail(Text(Msg::NoEngineHere, {at.Var}));
    std::vector<std::string> argv = {"env", "-i"};
    for (const std::string& e : platform::EngineEnvironment(node)) argv.push_back(e);
    for (const std::string& a : platform::RunArguments(node)) argv.push_back(a);
    if (::geteuid() == 0) {
        if (ServerAccountUid() < 0) return Fail(Text(Msg::KeeperNotStarted, {"postgres"}));
        argv.insert(argv.begin(), {"runuser", "-u", "postgres", "--"});
    }
    struct sigaction stop {};
    stop.sa_handler = PassOnStop;
    ::sigaction(SIGTERM, &stop, nullptr);
    ::sigaction(SIGINT, &stop, nullptr);
    std::vector<char*> a;
    for (const std::string& s : argv) a.push_back(const_cast<char*>(s.c_str()));
    a.push_back(nullptr);
    // What the monitor says, for the machine's programs (ZENTBackup's line).
    std::atomic<bool> reporting{true};
    std::thread reporter([&] {
        while (reporting) {
            const CToolResult r = RunEngine(node, platform::ShowStateArguments(node));
            std::string error;
            WriteSharedFile(platform::EngineReportFile(at.Var), r.Ok() ? r.Out : "", error);
            for (int i = 0; i < platform::kEngineReportSeconds * 10 && reporting; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    while (!gStopping) {
        pid_t pid = -1;
        if (posix_spawnp(&pid, a[0], nullptr, nullptr, a.data(), environ) != 0)
            return Fail(Text(Msg::KeeperNotStarted, {argv[0]}));
        gKeeper = pid;
        if (gStopping) ::kill(pid, SIGTERM);
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        gKeeper = -1;
        if (gStopping || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) break;
        Complain(Text(Msg::KeeperRestarted));
        for (int i = 0; i < 50 && !gStopping; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    reporting = false;
    reporter.join();
    return 0;
}

const CCommand kCommands[] = {
    {"status", "", Status},
    {"switchover", "", Switchover},
    {"keeper", "", Keeper},
};

}  // namespace

std::span<const CCommand> StandbyCommands() { return kCommands; }

}  // namespace admin
