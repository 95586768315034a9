#pragma once
// How every program and tool of the installation reaches its database server: one set of libpq
// keywords (the hosts, TLS checked against the installation's own certificate authority,
// keepalives and a send timeout so that a dead peer is found in seconds), and the forms the ODBC
// driver and the dump tools take it in. Nothing else opens a connection to the server.
#include <libpq-fe.h>

#include <string>
#include <utility>
#include <vector>

namespace platform {

struct ServerTarget {
    // One host or several, comma-separated, as a setting holds them; empty: PGHOST.
    std::string hosts;
    std::string port;      // empty: PGPORT, else libpq's default
    std::string database;  // empty: libpq's default
    std::string user;      // empty: ApplicationUser()
    std::string application;
    int connectTimeout = 10;  // seconds; 0 leaves libpq's default
    // Above 0: the whole connect, names looked up included, is given up after this many
    // milliseconds (libpq's own timeout counts whole seconds, 2 at least, per host), for a try
    // nobody waits for. Every host is tried at once, each with the whole bound.
    int connectBoundMs = 0;
    std::string options;  // libpq's "options" (server settings for the session); empty: none
};

using ServerKeywords = std::vector<std::pair<std::string, std::string>>;

// A dead peer is found within about this many seconds, idle (keepalives) or sending.
constexpr int kDeadPeerSeconds = 10;

// The installation's CA certificate, the file PGSSLROOTCERT names (scripts/run sets it); empty
// when there is none.
std::string InstallationCa();
// The installation's revocation list beside that CA certificate (crl.pem in its folder), "" when
// there is none.
std::string InstallationCrl(const std::string& ca);
// The role this machine logs in as: SOLVANE_PG_APPUSER, else the application role "velmora".
std::string ApplicationUser();
// Every host of the list is this machine's own loopback (127.0.0.1, ::1, localhost).
bool AllLoopback(const std::string& hosts);

// The keyword/value pairs of a connection to the target. The server's certificate is checked
// (verify-full) whenever the installation has a CA, and always when a host is not loopback.
ServerKeywords MakeServerKeywords(const ServerTarget& target);
// Opens the connection (the caller PQfinishes it, whatever its status). Given up at the target's
// bound, it is left neither good nor bad (ConnectGivenUp), or null when no host's name was found
// in time.
PGconn* ConnectServer(const ServerTarget& target);
bool ConnectGivenUp(const PGconn* conn);

// The numeric addresses of a host name (getaddrinfo); empty when it has none. A bounded connect
// calls it on a thread of its own. Tests replace it (null puts the system's back); the one
// before is returned.
using NameLookup = std::vector<std::string> (*)(const std::string& name);
NameLookup SetNameLookup(NameLookup lookup);

// The pairs as one connection string, every value quoted, for what takes only a string: the
// tools' --dbname and the ODBC driver's pqopt.
std::string ConninfoText(const ServerKeywords& keywords);
// The ODBC driver's part of its connection string ("SSLmode=...;pqopt={...};"), with the same
// settings as MakeServerKeywords; empty when a value cannot be carried there whole.
std::string OdbcServerOptions(const ServerTarget& target);
// The tools' arguments that name the server and database: {"--dbname", conninfo}.
std::vector<std::string> ToolServerArguments(const ServerTarget& target);

enum class ServerFault {
    None,         // connected
    Foreign,      // a server answered whose certificate is not the installation's (or no TLS)
    NoCa,         // this machine has no CA certificate of the installation
    Refused,      // the server turned the login down (a machine shut out, a wrong password)
    Unreachable,  // nobody answered, or the connection was lost
    Full,         // the server takes no more connections now
    NotTaking,    // the server answers but takes no writes now (starting, stopping, a standby)
};
// What a libpq (or driver) error message says about the server.
ServerFault ClassifyServerError(const std::string& message);
// The same, from a failed statement's SQLSTATE first (its class says more than the words), then
// its message; None for a fault of the statement itself (a value, a key, a check).
ServerFault ClassifyServerFailure(const std::string& message, const std::string& sqlState);
// The Japanese words for a fault, naming the hosts; empty for None.
std::string ServerFaultText(ServerFault fault, const std::string& hosts);

}  // namespace platform
