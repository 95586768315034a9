#pragma once
// The installation's state as the administration program keeps it: one file (var/admin.state),
// read and written whole through the file layer. What the database itself knows (roles, slots,
// connections) is asked of the database, never copied here.
#include <cstdint>
#include <string>
#include <vector>

#include "admin/Adminrun.h"

namespace admin {

// A certificate the installation's CA signed, by its serial.
struct CIssuedCertificate {
    std::string Serial;   // hex, as OpenSSL prints it
    std::string Machine;  // the machine it was issued for ("" for this server)
    bool Revoked = false;
};

struct CMachineEntry {
    std::string Name;
    std::vector<std::string> Addresses;  // where it may log in from; empty: any address
    std::string JoinId;                  // the joining file it was given (one use)
    bool Joined = false;                 // the file has been used
    bool Revoked = false;
};

// A machine of the live copy's engine: the monitor, the server's node or the standby's.
struct CEngineMachine {
    std::string Kind;  // "monitor", "server" or "standby"
    std::string Name, Address;
};

class CInstallState {
public:
    std::vector<std::string> Served;  // the addresses served besides loopback
    std::vector<CMachineEntry> Machines;
    std::vector<CIssuedCertificate> Certificates;
    uint64_t CrlNumber = 0;
    std::vector<CEngineMachine> Engine;  // empty: no standby
    bool KitWritten = false;             // the recovery kit has been written once

    static std::string PathIn(const CInstallation& at) { return at.Var + "/admin.state"; }
    // A missing file is an installation that has none yet (its served addresses are taken once
    // from the server's settings of before). False, error in Japanese, for a file that cannot be
    // read or is not one of ours.
    bool Load(const CInstallation& at, std::string& error);
    bool Save(const CInstallation& at, std::string& error) const;

    // The text of the file, and back (false for a line it does not know).
    std::string Format() const;
    bool Parse(const std::string& text);

    CMachineEntry* Find(const std::string& name);
    const CEngineMachine* EngineMachine(const std::string& kind) const;
    // The addresses of the engine's two data nodes, the server's first (empty without a standby).
    std::vector<std::string> DataNodeAddresses() const;
};

}  // namespace admin
