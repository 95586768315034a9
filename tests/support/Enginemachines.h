#pragma once
// The failover engine's three machines on one host: the server, the standby and the monitor,
// each in a network namespace of its own on one bridge in this process's own network (the
// training room's machines live here), formed by the administration program's commands as the
// README forms them. With them a sampler that asks every data node every 100 ms whether a save
// would be acknowledged there, and 16 writers saving runs as the client does (on the training
// room's machines and on the two data nodes' own). The engine's tests and its benchmark use it.
#include <libpq-fe.h>
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/Failoverengine.h"
#include "tests/support/Waits.h"

namespace solvane::test {

using EngineClock = std::chrono::steady_clock;

// This process's own network before any thread starts (the bridge and the training room's
// address live there, away from the host's); why it cannot have one, empty when it has.
std::string MakeOwnNetwork();

// Seconds since t.
double Since(EngineClock::time_point t);

// Waits for a condition; false when it never held. Each look asks the engine: five a second.
extern const Wait EngineWait;

// A step of forming or running the machines that did not work, with what it said.
struct EngineStepFailed : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct EngineMachine {
    std::string ns, link;  // its namespace, and its cable's end on the bridge here
    platform::EngineNode node;
    pid_t keeper = -1;
};

// What a save told its writer.
struct EngineAck {
    int historyNo = 0, seq = 0;
    std::string host;
    EngineClock::time_point at, started;  // acknowledged; begun
};

// The client's save: the patient's next number and the run in one transaction; false when it
// was not acknowledged (the server warns when a commit's wait for the standby was cut short).
bool SaveRun(PGconn* conn, int user, int seq, int* no, std::string* warning);
// The notice receiver that keeps such a warning in the std::string arg points to.
void KeepWarning(void* arg, const PGresult* r);

class EngineHost {
public:
    static constexpr int kWriters = 16;
    static constexpr auto kTick = std::chrono::milliseconds(100);
    static const std::string kTrainingRoom;

    // The folders, namespaces and cables of the three machines (throws EngineStepFailed).
    void MakeMachines();
    // The three machines made as the README makes them: the server's installation, its joining
    // files for the monitor and the standby, each machine made from its own; then a machine of
    // the training room joined, whose password file and host list the writers use.
    void Form();
    // Everything stopped and taken down; the folders kept for a look when asked.
    void RemoveMachines(bool keepFolders);
    // The last lines of a log of the machines (what a failure shows).
    static void ShowTail(const std::string& path);

    EngineMachine& Server() { return machines_[0]; }
    EngineMachine& Office() { return machines_[1]; }
    EngineMachine& Monitor() { return machines_[2]; }

    static int Ip(std::vector<std::string> args);
    static int In(const EngineMachine& m, std::vector<std::string> argv,
                  std::string* out = nullptr);
    // argv as the database's account on the machine, in the environment of a command a person
    // gives there.
    static std::vector<std::string> AsEngine(const EngineMachine& m,
                                             const std::vector<std::string>& argv);
    static int Engine(const EngineMachine& m, const std::vector<std::string>& argv,
                      std::string* out = nullptr, const std::string* input = nullptr);
    // The administration program on the machine, as the installation's account there, from the
    // machine's own folder (where a joining file is made); what it says (both streams) in *out.
    int Admin(const EngineMachine& m, const std::vector<std::string>& args, std::string* out,
              const std::vector<std::string>& env = {}, const std::string* input = nullptr);
    // SQL through the machine's own socket as the database superuser.
    static int Sql(const EngineMachine& m, const std::string& db, const std::string& sql,
                   std::string* out = nullptr);

    // The keeper of the machine, started as the machine's service starts it.
    void StartKeeper(EngineMachine& m);
    // Every process of the machine killed at once, as a power cut ends them.
    void PowerCut(EngineMachine& m);
    // The machine taken away at the end: its keeper killed (nothing starts its database again),
    // its database stopped at once, which gives back the shared memory and semaphores the host
    // keeps for it (a power cut leaves them to the next start, which never comes), the rest killed.
    void TakeDown(EngineMachine& m);
    // The machine shut down as a person does (the administration program's stop): the keeper
    // stops its database and ends; false when it did not.
    bool CleanStop(EngineMachine& m);
    // The same by the machine's service stopped (systemd's SIGTERM to the keeper command).
    bool ServiceStop(EngineMachine& m);
    bool Cable(EngineMachine& m, bool in);

    platform::EngineState State();
    // Whether the engine reports the node in that state, reported and assigned.
    bool NodeIs(const std::string& name, const std::string& want);

    // The superuser's password of the server's installation (its own file on the server).
    std::string SuperuserPassword();

    void StartSampler();
    void StartWriters();
    // A writer may sit in a commit that waits for a standby which is gone: such a wait is
    // cancelled, as a person closing the program would end it, and the save counts as not
    // acknowledged (the server warns).
    void StopWriters();
    // The first acknowledged save stored on that node after `since`, in seconds after it; -1
    // when none was.
    double FirstSaveOn(const EngineMachine& m, EngineClock::time_point since);
    long SavesOn(const EngineMachine& m, EngineClock::time_point since);
    // How long the longest acknowledged save begun after `since` took, in seconds.
    double LongestSave(EngineClock::time_point since);
    // The writers' acknowledged saves against what the node holds (once they are stopped).
    struct Stored {
        long acknowledged = 0, present = 0;
        std::vector<std::string> missing;  // each save not stored, said for a person
        bool read = true;                  // the node answered for every writer
    };
    Stored CountStored(const EngineMachine& node);

    std::string root_, bridge_;
    int savedStderr_ = -1;
    std::vector<EngineMachine> machines_;
    std::string roomHosts_, roomUser_, roomVar_;
    std::string lastRefusal_;  // what a writer's last failed connection was told

    std::atomic<bool> sampling_{false}, writing_{false};
    std::thread sampler_;
    std::vector<std::thread> writers_;
    std::mutex mutex_;
    long samples_ = 0, twoWritable_ = 0;
    std::map<std::string, long> writableSamples_;
    std::vector<std::vector<EngineAck>> acks_;
    std::vector<PGcancel*> cancels_;  // each writer's way to end a commit that waits
    std::atomic<int> writersDone_{0};

    // A file carried from one machine to another (a memory stick), owned there by `owner`.
    static void Carry(const std::string& from, const std::string& to, const std::string& owner);

private:
    static bool TakesWrites(const EngineMachine& m, const std::string& password, PGconn*& c);
    void Write(int w, const std::string& ns);
};

}  // namespace solvane::test
