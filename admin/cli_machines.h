#pragma once
// The care home's network: the server's certificates and addresses, and the machines let in to
// it (join, machines, revoke), and on a joined machine the joining file applied.
#include <map>
#include <span>
#include <string>
#include <vector>

#include "admin/Adminrun.h"
#include "admin/Commands.h"
#include "admin/Installstate.h"
#include "admin/Tlsfiles.h"
#include "platform/WholeFile.h"

namespace admin {

std::span<const CCommand> MachinesCommands();

// The login role of a machine's name: the name itself after "machine_", so that two names are
// never one role.
std::string MachineRole(const std::string& name);
// A machine's name is 1-40 small letters, digits, '-' and '_', starting with a letter or digit.
bool ValidMachineName(const std::string& name);

// The largest joining file read; anything larger is refused before it is read.
inline constexpr size_t kJoinFileMaxBytes = 64 * 1024;

// A machine's joining file, as `network join` makes it: a login role of the machine's own, the
// server's addresses (and the standby's), the CA; Extra lines and ExtraBlocks (PEM) after its own
// for what else that machine needs.
struct CJoinPlan {
    std::string Name, File;
    std::vector<std::string> From;  // the machine's addresses; empty: any
    std::string Use;                // the command that uses it, for its reader
    std::string Extra, ExtraBlocks;
    std::vector<std::string> Grants;  // roles the machine's role is given besides the programs'
    // False for a machine kept for the engine's monitor only: its role logs in (its password,
    // the revocation list) but is given no right on the programs' tables, unless the machine
    // was joined for the programs as well.
    bool Programs = true;
};
int MakeMachineJoin(const CInstallation& at, const CJoinPlan& plan);
// FOLDER/NAME.solvane-join in the current folder.
std::string JoinFilePathFor(const std::string& name);
// A joining file made new under its name (no link followed, mode 0600, never replacing what is
// there), before anything else changes; false and a message for a person otherwise.
bool OpenNewJoinFile(platform::WholeFile& out, std::string& error);
// The first lines of every joining file: for which machine, what to run there.
std::string JoinFileHead(const std::string& name, const std::string& use);

struct CJoinFile {
    std::map<std::string, std::string> Values;
    std::string Ca, Crl;
    std::vector<std::string> Blocks;  // every PEM block, in order
};
// Read only when this account's own, 0600 and of a joining file's size; either line ending.
bool ReadJoinFile(const std::string& path, std::string& text, std::string& error);
bool ParseJoinFile(const std::string& text, CJoinFile& out);
// The network's part of a joining file applied on this machine (what its programs read); the
// file removed after when removeFile.
int ApplyJoinFile(const CInstallation& at, const std::string& file, bool besideCopy,
                  bool removeFile);
// On a data node of the engine: its access rules (pg_hba.conf, pg_ident.conf) written from the
// ones the database keeps, and reloaded when they changed. Through the database's own socket,
// as the server's account.
// The engine's settings file names this node's own certificate and key files (ownFiles: setting
// and path), also in a copy made from the other node.
int KeepAccessRules(const CInstallation& at, const std::string& socketFolder,
                    const std::string& port,
                    const std::vector<std::pair<std::string, std::string>>& ownFiles = {});
// What the server's node of the engine presents is recorded under this name.
inline constexpr const char* kEngineServerCertificate = "engine-server";
// Whether an address (or a name) is this machine's own; `own` the machine's addresses, for a
// person ("" beside loopback: a note that it has none).
bool IsThisMachine(const std::string& address, std::string& own);
// The server's TLS settings (tls.conf in its data folder).
bool WriteTlsConf(const CInstallation& at, std::string& error);
// The installation's CA (key and certificate) on the server machine.
bool ReadCa(const CInstallation& at, CKeyAndCertificate& ca, std::string& error);
// Every certificate issued for one of `holders` (machine names as the state records them) taken
// back: put on a new revocation list, written where this machine's server and engine check
// certificates (a reload makes the server read it); each one said in `done`.
bool RevokeCertificates(const CInstallation& at, CInstallState& state,
                        const std::vector<std::string>& holders, std::vector<std::string>& done,
                        std::string& error);
// The server's access rules written anew from the state (in its files and in the table the
// data nodes' keepers copy them from), and read by the server.
bool WriteAccessRules(const CInstallation& at, CInstallState& state, std::string& error);
// A machine shut out: its roles (but keepRole) log in no more and lose the programs' rights, its
// sessions and its copy's slot end, its access rules and certificates go; each step said in
// `done`.
bool ShutOutMachine(const CInstallation& at, CInstallState& state, CDbLink& su,
                    const std::string& name, std::vector<std::string>& done, std::string& error,
                    const std::string& keepRole = {});
// A revocation list signed by the CA kept where this machine holds one (beside its CA, and the
// engine's copy) when it is newer there; engineChanged when the engine's copy was replaced, which
// its database reads at a reload.
bool TakeNewerCrl(const CInstallation& at, const std::string& crl, bool& engineChanged,
                  std::string& error);
// libpq password file lines.
std::string PgpassLines(const std::vector<std::string>& hosts, const std::string& port,
                        const std::string& user, const std::string& password);

}  // namespace admin
