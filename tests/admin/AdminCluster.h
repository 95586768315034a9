// What the administration program's tests share: files written and read whole, and a cluster of
// the test's own made by the program itself, as on a server machine.
#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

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

// var/pg made a cluster on `port` (the superuser's and the application's password files in var/,
// as on a server machine), started (*started then true) and loaded with the installation's tables
// and an admin whose password is "admin1". False with what went wrong in *error.
inline bool MakeCluster(const std::string& var, const std::string& port, bool* started,
                        std::string* error) {
    auto admin = [](std::vector<std::string> args, const std::string& input = "") {
        args.insert(args.begin(), SOLVANE_ADMIN);
        return admin::RunTool(args, input);
    };
    WriteText(var + "/pgpass.postgres", "127.0.0.1:" + port + ":*:postgres:Sup3rSecret9\n");
    WriteText(var + "/pgpass", "127.0.0.1:" + port + ":*:velmora:AppSecret1\n");
    ::setenv("SOLVANE_ROOT", SOLVANE_SOURCE_DIR, 1);
    ::setenv("SOLVANE_VAR", var.c_str(), 1);
    ::setenv("PG_FSYNC", "off", 1);
    ::setenv("PGSUPERPASSFILE", (var + "/pgpass.postgres").c_str(), 1);
    const admin::CToolResult init = admin({"cluster", "init", var + "/pg", port});
    if (init.Status != 0) return *error = "cluster init: " + init.Err, false;
    const admin::CToolResult start = admin({"cluster", "start", var + "/pg"});
    if (start.Status != 0) return *error = "cluster start: " + start.Err, false;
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
