// What the administration program's tests share: files written and read whole, and a cluster of
// the test's own made by the program itself, as on a server machine.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "admin/Adminrun.h"

namespace admintest {

inline std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteText(const std::string& path, const std::string& text, mode_t mode = 0600) {
    std::ofstream(path, std::ios::binary) << text;
    ::chmod(path.c_str(), mode);
}

// A port nothing listens on at 127.0.0.1, from `from` on.
inline std::string FreeLocalPort(int from) {
    for (int p = from; p < from + 200; ++p) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(p));
        const bool free = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        if (fd >= 0) ::close(fd);
        if (free) return std::to_string(p);
    }
    return std::to_string(from);
}

// var/pg made a cluster on `port` (the superuser's and the application's password files in var/,
// as on a server machine), started (*started then true) and loaded with the installation's tables
// and an admin whose password is "admin1". A port another program took meanwhile (the suite runs
// beside other suites and their connections) is left for the next free one, and `port` says
// which. False with what went wrong in *error, the server's log with it.
inline bool MakeCluster(const std::string& var, std::string& port, bool* started,
                        std::string* error) {
    auto admin = [](std::vector<std::string> args, const std::string& input = "") {
        args.insert(args.begin(), SOLVANE_ADMIN);
        return admin::RunTool(args, input);
    };
    ::setenv("SOLVANE_ROOT", SOLVANE_SOURCE_DIR, 1);
    ::setenv("SOLVANE_VAR", var.c_str(), 1);
    ::setenv("PG_FSYNC", "off", 1);
    ::setenv("PGSUPERPASSFILE", (var + "/pgpass.postgres").c_str(), 1);
    port = FreeLocalPort(std::stoi(port));
    for (int attempt = 0;; ++attempt) {
        WriteText(var + "/pgpass.postgres", "127.0.0.1:" + port + ":*:postgres:Sup3rSecret9\n");
        WriteText(var + "/pgpass", "127.0.0.1:" + port + ":*:velmora:AppSecret1\n");
        const admin::CToolResult init = admin({"cluster", "init", var + "/pg", port});
        if (init.Status != 0) return *error = "cluster init: " + init.Err, false;
        const admin::CToolResult start = admin({"cluster", "start", var + "/pg"});
        if (start.Status == 0) break;
        const std::string log = ReadText(var + "/pg/data/server.log");
        if (attempt < 5 && (log.find("could not bind") != std::string::npos ||
                            log.find("Address already in use") != std::string::npos)) {
            std::filesystem::remove_all(var + "/pg");
            port = FreeLocalPort(std::stoi(port) + 1);
            continue;
        }
        return *error = "cluster start: " + start.Err + "\n" + log, false;
    }
    *started = true;
    const admin::CToolResult hash = admin::RunTool({SOLVANE_HASHPW}, "admin1");
    if (hash.Status != 0) return *error = "solvane-hashpw: " + hash.Err, false;
    // The load speaks as the application role, through its password file.
    const char* was = std::getenv("PGPASSFILE");
    const std::string kept = was ? was : "";
    ::setenv("PGPASSFILE", (var + "/pgpass").c_str(), 1);
    const admin::CToolResult load = admin({"cluster", "load", var + "/pg", "velmora"}, hash.Out);
    was ? (void)::setenv("PGPASSFILE", kept.c_str(), 1) : (void)::unsetenv("PGPASSFILE");
    if (load.Status != 0) return *error = "cluster load: " + load.Err, false;
    return true;
}

}  // namespace admintest
