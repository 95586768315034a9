#pragma once
// A TCP proxy in front of the test server, so a test can take the server away
// and bring it back, and a scope that points the client library at it.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/TestDb.h"

namespace solvane::test {

// Forwards TCP connections to the real server; Stop() is the server going
// away (listener closed, every connection cut), Start() its coming back.
class ServerProxy {
public:
    ~ServerProxy() { Stop(); }
    int Port() const { return port_; }
    void Start() {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(port_));
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
            throw std::runtime_error("bind");
        socklen_t len = sizeof a;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        ::listen(listener_, 16);
        running_ = true;
        acceptor_ = std::thread([this] { AcceptLoop(); });
    }
    void Stop() {
        if (!running_) return;
        running_ = false;
        ::shutdown(listener_, SHUT_RDWR);
        acceptor_.join();
        ::close(listener_);
        {
            std::lock_guard<std::mutex> lock(m_);
            for (int fd : open_) ::shutdown(fd, SHUT_RDWR);
        }
        for (auto& t : pumps_) t.join();
        pumps_.clear();
        for (int fd : open_) ::close(fd);
        open_.clear();
    }

private:
    void AcceptLoop() {
        for (;;) {
            const int client = ::accept(listener_, nullptr, nullptr);
            if (client < 0 || !running_) {
                if (client >= 0) ::close(client);
                return;
            }
            const int server = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            ::inet_pton(AF_INET, host_.c_str(), &a.sin_addr);
            a.sin_port = htons(static_cast<uint16_t>(target_));
            ::connect(server, reinterpret_cast<sockaddr*>(&a), sizeof a);
            std::lock_guard<std::mutex> lock(m_);
            open_.push_back(client);
            open_.push_back(server);
            pumps_.emplace_back([client, server] { Pump(client, server); });
        }
    }
    static void Pump(int a, int b) {
        pollfd fds[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
        char buf[16384];
        for (;;) {
            if (::poll(fds, 2, -1) < 0) return;
            for (int i = 0; i < 2; ++i) {
                if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
                if (n <= 0) {
                    ::shutdown(fds[1 - i].fd, SHUT_RDWR);
                    return;
                }
                if (::send(fds[1 - i].fd, buf, static_cast<size_t>(n), MSG_NOSIGNAL) != n) return;
            }
        }
    }
    const std::string host_ = Env("PGHOST", "127.0.0.1");
    const int target_ = std::atoi(Env("PGPORT", "5432").c_str());
    int port_ = 0;
    int listener_ = -1;
    std::atomic<bool> running_{false};
    std::thread acceptor_;
    std::mutex m_;
    std::vector<std::thread> pumps_;
    std::vector<int> open_;
};

// While it lives, new connections of libpq go through the proxy: PGPORT names
// it and a password file in dir carries the server's entries for its port too.
// The proxy starts stopped (the server unreachable); the old settings come back
// at the end of the scope.
class ScopedProxyServer {
public:
    explicit ScopedProxyServer(const std::string& dir)
        : port_(Env("PGPORT")), passFile_(Env("PGPASSFILE")) {
        proxy.Start();
        const std::string proxyPass = dir + "/pgpass";
        {
            std::ifstream in(passFile_);
            std::ofstream out(proxyPass);
            for (std::string line; std::getline(in, line);) {
                out << line << "\n";
                const std::string key = ":" + port_ + ":";
                const size_t at = line.find(key);
                if (at != std::string::npos)
                    out << line.substr(0, at) << ":" << proxy.Port() << ":"
                        << line.substr(at + key.size()) << "\n";
            }
        }
        ::chmod(proxyPass.c_str(), 0600);
        ::setenv("PGPASSFILE", proxyPass.c_str(), 1);
        ::setenv("PGPORT", std::to_string(proxy.Port()).c_str(), 1);
        proxy.Stop();
    }
    ~ScopedProxyServer() {
        proxy.Stop();
        ::setenv("PGPORT", port_.c_str(), 1);
        ::setenv("PGPASSFILE", passFile_.c_str(), 1);
    }
    ScopedProxyServer(const ScopedProxyServer&) = delete;
    ScopedProxyServer& operator=(const ScopedProxyServer&) = delete;

    ServerProxy proxy;

private:
    std::string port_;
    std::string passFile_;
};

}  // namespace solvane::test
