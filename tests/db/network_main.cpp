// The network tests' start: a network of this process's own before any thread starts.
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <QApplication>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace nettest {
std::string gNoNetwork;
}  // namespace nettest

int main(int argc, char** argv) {
    // A network of this process's own before any thread starts (a namespace is per thread).
    if (::geteuid() != 0)
        nettest::gNoNetwork = "network namespaces need root";
    else if (::unshare(CLONE_NEWNET) != 0)
        nettest::gNoNetwork = std::string("unshare(CLONE_NEWNET) failed: ") + std::strerror(errno);
    else if (std::system("ip link set lo up") != 0)
        nettest::gNoNetwork = "ip (iproute2) could not bring up the loopback";
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
