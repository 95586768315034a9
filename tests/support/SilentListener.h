#pragma once
// A server whose packets go nowhere, without the network's help: it takes connections into its
// backlog and never reads them.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace solvane::test {

class SilentListener {
public:
    SilentListener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        listening_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
                     ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) == 0 &&
                     ::listen(fd_, 16) == 0;
        port_ = std::to_string(ntohs(a.sin_port));
    }
    ~SilentListener() {
        if (fd_ >= 0) ::close(fd_);
    }
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;

    bool Listening() const { return listening_; }
    const std::string& Port() const { return port_; }

private:
    int fd_ = -1;
    bool listening_ = false;
    std::string port_;
};

}  // namespace solvane::test
