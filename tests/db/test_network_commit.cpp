// The network cut while the client saves, exactly during the COMMIT: the server has stored the
// run, the client never hears so. A relay on the server machine carries the client's connection
// and cuts the cable the moment the server's answer to the COMMIT comes back.
#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <sys/ioctl.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "tests/db/TwoMachines.h"

namespace {

using namespace nettest;
using Clock = std::chrono::steady_clock;

// Listens at ADDRESS:PORT in the server machine's namespace and carries every connection to the
// server at ADDRESS:TO. Once armed, before it passes an answer of the server on, it asks whether
// the run is stored; when it is, that answer is the COMMIT's: it is dropped, the cable pulled
// (the server's end of the link set down) and the connection left without a word.
class CommitCutRelay {
public:
    CommitCutRelay(std::string ns, std::string address, int port, int to, std::string conninfo,
                   std::string stored)
        : ns_(std::move(ns)),
          address_(std::move(address)),
          port_(port),
          to_(to),
          conninfo_(std::move(conninfo)),
          stored_(std::move(stored)) {
        if (::pipe(wake_) != 0) wake_[0] = wake_[1] = -1;
        thread_ = std::thread([this] { Run(); });
        std::unique_lock<std::mutex> lock(mutex_);
        ready_.wait(lock, [this] { return state_ != State::Starting; });
    }
    ~CommitCutRelay() {
        stop_ = true;
        if (wake_[1] >= 0) (void)!::write(wake_[1], "x", 1);
        thread_.join();
        for (int fd : wake_)
            if (fd >= 0) ::close(fd);
    }
    bool Listening() const { return state_ == State::Listening; }
    const std::string& Failure() const { return failure_; }
    void Arm() { armed_ = true; }
    bool Cut() const { return cut_; }
    Clock::time_point CutAt() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return cutAt_;
    }
    int AnswersChecked() const { return checked_; }

private:
    enum class State { Starting, Listening, Failed };
    struct Pair {
        int client, server;
    };

    void Fail(const std::string& why) {
        std::lock_guard<std::mutex> lock(mutex_);
        failure_ = why + ": " + std::strerror(errno);
        state_ = State::Failed;
        ready_.notify_all();
    }

    bool Stored(PGconn* side) {
        ++checked_;
        PGresult* r = PQexec(side, stored_.c_str());
        const bool yes = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1 &&
                         std::string(PQgetvalue(r, 0, 0)) != "0";
        PQclear(r);
        return yes;
    }

    void PullCable() {
        const int s = ::socket(AF_INET, SOCK_DGRAM, 0);
        ifreq r{};
        std::strncpy(r.ifr_name, "s0", IFNAMSIZ - 1);
        if (::ioctl(s, SIOCGIFFLAGS, &r) == 0) {
            r.ifr_flags &= ~IFF_UP;
            ::ioctl(s, SIOCSIFFLAGS, &r);
        }
        ::close(s);
    }

    void Run() {
        // This thread alone enters the server machine's network.
        const int nsfd = ::open(("/var/run/netns/" + ns_).c_str(), O_RDONLY | O_CLOEXEC);
        if (nsfd < 0 || ::setns(nsfd, CLONE_NEWNET) != 0) return Fail("setns");
        ::close(nsfd);
        // The relay's own look at the server, on the server machine's loopback.
        PGconn* side = PQconnectdb(conninfo_.c_str());
        if (PQstatus(side) != CONNECTION_OK) {
            failure_ = PQerrorMessage(side);
            PQfinish(side);
            std::lock_guard<std::mutex> lock(mutex_);
            state_ = State::Failed;
            ready_.notify_all();
            return;
        }
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_port = htons(static_cast<uint16_t>(port_));
        ::inet_pton(AF_INET, address_.c_str(), &at.sin_addr);
        const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int one = 1;
        ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        if (::bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 ||
            ::listen(listener, 8) != 0) {
            PQfinish(side);
            return Fail("bind");
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            state_ = State::Listening;
            ready_.notify_all();
        }
        std::vector<Pair> pairs;
        while (!stop_) {
            std::vector<pollfd> fds = {{wake_[0], POLLIN, 0}, {listener, POLLIN, 0}};
            for (const Pair& p : pairs) {
                fds.push_back({p.client, POLLIN, 0});
                fds.push_back({p.server, POLLIN, 0});
            }
            if (::poll(fds.data(), fds.size(), 1000) < 0) continue;
            if (fds[1].revents & POLLIN) {
                const int c = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
                sockaddr_in up = at;
                up.sin_port = htons(static_cast<uint16_t>(to_));
                const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
                if (c >= 0 && ::connect(s, reinterpret_cast<sockaddr*>(&up), sizeof up) == 0) {
                    pairs.push_back({c, s});
                } else {
                    if (c >= 0) ::close(c);
                    ::close(s);
                }
                continue;  // the list of sockets changed
            }
            std::vector<size_t> ended;
            for (size_t i = 0; i < pairs.size(); ++i) {
                const pollfd& fromClient = fds[2 + 2 * i];
                const pollfd& fromServer = fds[3 + 2 * i];
                char buf[65536];
                bool end = false;
                if (fromClient.revents & (POLLIN | POLLHUP | POLLERR)) {
                    const ssize_t n = ::read(pairs[i].client, buf, sizeof buf);
                    end = n <= 0 || ::send(pairs[i].server, buf, n, MSG_NOSIGNAL) != n;
                }
                if (!end && (fromServer.revents & (POLLIN | POLLHUP | POLLERR))) {
                    const ssize_t n = ::read(pairs[i].server, buf, sizeof buf);
                    if (n > 0 && armed_ && Stored(side)) {
                        // The COMMIT's answer: the server has the run; the client never hears.
                        armed_ = false;
                        PullCable();
                        {
                            std::lock_guard<std::mutex> lock(mutex_);
                            cutAt_ = Clock::now();
                        }
                        cut_ = true;
                        end = true;
                    } else {
                        end = n <= 0 || ::send(pairs[i].client, buf, n, MSG_NOSIGNAL) != n;
                    }
                }
                if (end) ended.push_back(i);
            }
            for (auto it = ended.rbegin(); it != ended.rend(); ++it) {
                ::close(pairs[*it].client);
                ::close(pairs[*it].server);
                pairs.erase(pairs.begin() + static_cast<long>(*it));
            }
        }
        for (const Pair& p : pairs) {
            ::close(p.client);
            ::close(p.server);
        }
        ::close(listener);
        PQfinish(side);
    }

    const std::string ns_, address_;
    const int port_, to_;
    const std::string conninfo_, stored_;
    int wake_[2] = {-1, -1};
    std::thread thread_;
    mutable std::mutex mutex_;
    std::condition_variable ready_;
    State state_ = State::Starting;
    std::string failure_;
    std::atomic<bool> stop_{false}, armed_{false}, cut_{false};
    std::atomic<int> checked_{0};
    Clock::time_point cutAt_;
};

// The cable goes the moment the server has stored the run and answers the COMMIT: the client is
// told within seconds naming the server, keeps the patient's result, sends nothing again; the run
// is stored once, and the first save after the cable is back is stored.
TEST_F(TwoMachines, ACableCutDuringTheCommitIsToldAndNothingIsStoredTwice) {
    AddPatient(1000);
    const int relayPort = 5440;
    const std::string stored =
        "SELECT COUNT(*) FROM tbl_TrainingHistory WHERE UserID = 1000 AND ResultMark = 20";
    CommitCutRelay relay(ns_, kServerAddress, relayPort, 5432,
                         "host=127.0.0.1 port=5432 dbname=velmora user=velmora sslmode=disable "
                         "passfile=" +
                             server_ + "/pgpass",
                         stored);
    ASSERT_TRUE(relay.Listening()) << relay.Failure();

    // The training machine reaches the server through the relay: its port, its password line.
    Become("tab1");
    {
        std::string lines = Slurp("pgpass"), extra;
        std::istringstream in(lines);
        for (std::string l; std::getline(in, l);)
            if (const size_t at = l.find(":5432:"); at != std::string::npos)
                extra += l.substr(0, at) + ":" + std::to_string(relayPort) + ":" +
                         l.substr(at + 6) + "\n";
        ASSERT_FALSE(extra.empty());
        std::ofstream("pgpass", std::ios::app) << extra;
    }
    ::setenv("PGPORT", std::to_string(relayPort).c_str(), 1);

    auto boxes = std::make_unique<platform::ScopedMessageBoxRecorder>();
    client::TDataModuleDB dm;
    client::PlayResult first = Run1(10);
    ASSERT_TRUE(dm.SaveHistory(1000, 0, first));
    EXPECT_FALSE(relay.Cut());
    auto* db = dynamic_cast<client::CLibpqDatabase*>(dm.Database.get());
    ASSERT_NE(db, nullptr);
    ASSERT_EQ(std::string(PQport(db->Handle())), std::to_string(relayPort)) << "through the relay";

    relay.Arm();
    client::PlayResult cut = Run1(20);
    EXPECT_FALSE(dm.SaveHistory(1000, 0, cut)) << "the client never heard the COMMIT's answer";
    const auto told = Clock::now();
    ASSERT_TRUE(relay.Cut()) << "the save ended before its COMMIT was answered";
    EXPECT_LT(told - relay.CutAt(), std::chrono::seconds(15));
    RecordProperty(
        "told_after_cut_ms",
        std::to_string(
            std::chrono::duration_cast<std::chrono::milliseconds>(told - relay.CutAt()).count()));
    ASSERT_EQ(boxes->Count(), 1u);
    const QString box = boxes->Last().text;
    const std::string said = box.toStdString();
    EXPECT_NE(said.find("「" + kServerAddress + "」"), std::string::npos) << said;
    EXPECT_NE(said.find("接続できません"), std::string::npos) << said;
    EXPECT_EQ(cut.ResultMark, 20) << "the patient's result is kept";
    // The box as the client shows it, for a look.
    boxes.reset();
    if (const char* dir = std::getenv("SOLVANE_PNG_DIR")) {
        QTimer::singleShot(300, [dir] {
            if (QWidget* box = QApplication::activeModalWidget()) {
                box->grab().save(QString::fromLocal8Bit(dir) + "/network_client_save_failed.png");
                box->close();
            }
        });
        platform::ShowMessageBox(nullptr, box, "ソルヴァーネ", platform::MsgIcon::Error,
                                 platform::MsgButtons::Ok);
    }

    ASSERT_EQ(InServer({"ip", "link", "set", "s0", "up"}), 0);
    WaitUntilServerAnswers(relayPort);
    boxes = std::make_unique<platform::ScopedMessageBoxRecorder>();
    client::PlayResult back = Run1(30);
    EXPECT_TRUE(dm.SaveHistory(1000, 0, back))
        << "the first save after the cable is back: "
        << (boxes->Count() > 0 ? boxes->Last().text.toStdString() : std::string("no box"));
    EXPECT_EQ(OnServer("SELECT string_agg(CAST(FLOOR(ResultMark) AS text), ',' ORDER BY "
                       "HistoryNo) FROM tbl_TrainingHistory WHERE UserID = 1000"),
              "10,20,30")
        << "the cut run stored by the server once, nothing twice";
    EXPECT_EQ(boxes->Count(), 0u);
}

}  // namespace
