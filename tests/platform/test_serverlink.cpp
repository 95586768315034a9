// The one way to the server: what libpq, the ODBC driver and the tools are given, read back the
// way libpq itself reads it.
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "platform/Serverlink.h"
#include "tests/support/Environment.h"

namespace {

using platform::ServerTarget;

using solvane::test::ScopedEnv;

std::map<std::string, std::string> Parsed(const std::string& conninfo) {
    std::map<std::string, std::string> out;
    char* error = nullptr;
    PQconninfoOption* o = PQconninfoParse(conninfo.c_str(), &error);
    EXPECT_NE(o, nullptr) << (error ? error : "") << " in " << conninfo;
    PQfreemem(error);
    for (PQconninfoOption* p = o; p && p->keyword; ++p)
        if (p->val) out[p->keyword] = p->val;
    PQconninfoFree(o);
    return out;
}

std::map<std::string, std::string> AsMap(const platform::ServerKeywords& k) {
    std::map<std::string, std::string> out;
    for (const auto& [key, value] : k) {
        EXPECT_EQ(out.count(key), 0u) << key << " given twice";
        out[key] = value;
    }
    return out;
}

// When the server's certificate is checked: always with the installation's CA, and for any
// host that is not this machine's loopback even without one (libpq then refuses, finding no CA).
TEST(Serverlink, TheCertificateIsCheckedUnlessNothingLeavesTheMachine) {
    const struct {
        const char* hosts;
        const char* ca;
        const char* sslmode;
        bool standby;
    } cases[] = {
        {"127.0.0.1", nullptr, "disable", false},
        {"localhost", nullptr, "disable", false},
        {"::1", nullptr, "disable", false},
        {"127.0.0.1", "/inst/tls/ca.crt", "verify-full", false},
        {"127.0.0.2", nullptr, "verify-full", false},
        {"192.168.1.10", nullptr, "verify-full", false},
        {"192.168.1.10", "/inst/tls/ca.crt", "verify-full", false},
        {"server.local", "/inst/tls/ca.crt", "verify-full", false},
        {"127.0.0.1,192.168.1.11", nullptr, "verify-full", true},
        {"192.168.1.10, 192.168.1.11", "/inst/tls/ca.crt", "verify-full", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.hosts) + (c.ca ? " with CA" : " without CA"));
        ScopedEnv ca("PGSSLROOTCERT", c.ca);
        ServerTarget t;
        t.hosts = c.hosts;
        t.application = "ZENTClient";
        auto k = AsMap(platform::MakeServerKeywords(t));
        EXPECT_EQ(k["host"], c.hosts);
        EXPECT_EQ(k["sslmode"], c.sslmode);
        EXPECT_EQ(k["sslrootcert"], c.ca ? c.ca : "");
        EXPECT_EQ(k["target_session_attrs"], c.standby ? "read-write" : "");
        // A dead peer is found in seconds, idle or sending, on every connection.
        EXPECT_EQ(k["keepalives"], "1");
        const int idle = std::stoi(k["keepalives_idle"]);
        const int probes = std::stoi(k["keepalives_interval"]) * std::stoi(k["keepalives_count"]);
        EXPECT_LE(idle + probes, platform::kDeadPeerSeconds);
        EXPECT_LE(std::stoi(k["tcp_user_timeout"]), platform::kDeadPeerSeconds * 1000);
        EXPECT_EQ(k["application_name"], "ZENTClient");
    }
}

// The certificates the installation took back are refused by every connection that checks the
// server's through libpq: the revocation list beside the CA goes with it, to the tools too.
TEST(Serverlink, TheRevocationListBesideTheCaIsUsed) {
    char tmpl[] = "/tmp/serverlink-crl-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl, ca = dir + "/ca.crt", crl = dir + "/crl.pem";
    std::ofstream(ca) << "ca\n";
    ScopedEnv root("PGSSLROOTCERT", ca.c_str());
    ServerTarget t;
    t.hosts = "192.168.1.10";
    EXPECT_EQ(AsMap(platform::MakeServerKeywords(t)).count("sslcrl"), 0u) << "none yet";
    std::ofstream(crl) << "crl\n";
    EXPECT_EQ(AsMap(platform::MakeServerKeywords(t))["sslcrl"], crl);
    EXPECT_EQ(Parsed(platform::ConninfoText(platform::MakeServerKeywords(t)))["sslcrl"], crl);
    std::filesystem::remove_all(dir);
}

TEST(Serverlink, UnsetSettingsFallToTheEnvironmentAndTheMachinesRole) {
    ScopedEnv host("PGHOST", "10.1.2.3");
    ScopedEnv port("PGPORT", "6543");
    ScopedEnv ca("PGSSLROOTCERT", nullptr);
    const struct {
        const char* appUser;
        const char* user;
        const char* expected;
    } cases[] = {
        {nullptr, "", "velmora"},
        {"machine_tab1", "", "machine_tab1"},
        {"machine_tab1", "someone", "someone"},
    };
    for (const auto& c : cases) {
        ScopedEnv app("SOLVANE_PG_APPUSER", c.appUser);
        ServerTarget t;
        t.user = c.user;
        auto k = AsMap(platform::MakeServerKeywords(t));
        EXPECT_EQ(k["user"], c.expected);
        EXPECT_EQ(k["host"], "10.1.2.3");
        EXPECT_EQ(k["port"], "6543");
        EXPECT_EQ(k["sslmode"], "verify-full") << "PGHOST is on the network";
        EXPECT_EQ(k.count("password"), 0u);
    }
}

// The string forms carry every value whole: quotes, backslashes, spaces, '=' and ';' in a path
// cannot end a value or add a keyword.
TEST(Serverlink, StringFormsReadBackAsTheKeywords) {
    const char* awkward[] = {
        "/inst/tls/ca.crt",       "/home/a b/ca.crt",  "/x/it's.crt",        "/x/back\\slash.crt",
        "/x/a=b sslmode=disable", "/x/semi;colon.crt", "/x/'' \\' \\\\.crt",
    };
    for (const char* path : awkward) {
        SCOPED_TRACE(path);
        ScopedEnv ca("PGSSLROOTCERT", path);
        ServerTarget t;
        t.hosts = "192.168.1.10";
        t.port = "5432";
        t.database = "velmora";
        t.application = "ZENTBackup";
        t.options = "-c search_path='a b'";
        const auto keywords = platform::MakeServerKeywords(t);
        EXPECT_EQ(Parsed(platform::ConninfoText(keywords)), AsMap(keywords));

        const auto args = platform::ToolServerArguments(t);
        ASSERT_EQ(args.size(), 2u);
        EXPECT_EQ(args[0], "--dbname");
        EXPECT_EQ(Parsed(args[1]), AsMap(keywords));

        // The driver takes host, port, database and user from its data source and the rest
        // in pqopt, which its braces must hold whole.
        const std::string odbc = platform::OdbcServerOptions(t);
        ASSERT_FALSE(odbc.empty());
        EXPECT_EQ(odbc.rfind("SSLmode=verify-full;pqopt={", 0), 0u) << odbc;
        ASSERT_EQ(odbc.substr(odbc.size() - 2), "};");
        const std::string pqopt = odbc.substr(odbc.find('{') + 1, odbc.size() - odbc.find('{') - 3);
        auto expected = AsMap(keywords);
        for (const char* own : {"host", "port", "dbname", "user"}) expected.erase(own);
        EXPECT_EQ(Parsed(pqopt), expected);
    }
}

TEST(Serverlink, AValueTheDriversBracesCannotHoldIsRefusedNotCut) {
    ScopedEnv ca("PGSSLROOTCERT", "/x/brace}.crt");
    ServerTarget t;
    t.hosts = "192.168.1.10";
    EXPECT_EQ(platform::OdbcServerOptions(t), "");
}

// Every fault names the server in Japanese; the refused certificate says that nothing was sent.
TEST(Serverlink, EveryFaultIsToldNamingTheServer) {
    using platform::ServerFault;
    for (ServerFault f : {ServerFault::Foreign, ServerFault::NoCa, ServerFault::Refused,
                          ServerFault::Unreachable, ServerFault::Full, ServerFault::NotTaking}) {
        const std::string text = platform::ServerFaultText(f, "192.168.1.10");
        EXPECT_NE(text.find("「192.168.1.10」"), std::string::npos) << text;
    }
    EXPECT_NE(
        platform::ServerFaultText(ServerFault::Foreign, "x").find("パスワードも送っていません"),
        std::string::npos);
    EXPECT_EQ(platform::ServerFaultText(ServerFault::None, "x"), "");
    EXPECT_NE(platform::ServerFaultText(ServerFault::Unreachable, "").find("(未設定)"),
              std::string::npos);
}

// What libpq and the server say, by their words and SQLSTATE, is one kind of fault; a statement
// the server refused on its own merits is none.
TEST(Serverlink, EveryFailureIsOneKindOfFault) {
    using platform::ServerFault;
    const struct {
        const char* said;
        const char* state;
        ServerFault fault;
    } cases[] = {
        {"connection to server at \"10.0.0.1\", port 5432 failed: Connection refused\n\tIs the "
         "server running on that host and accepting TCP/IP connections?",
         "", ServerFault::Unreachable},
        {"connection to server at \"10.0.0.1\", port 5432 failed: Network is unreachable", "",
         ServerFault::Unreachable},
        {"connection to server at \"10.0.0.1\", port 5432 failed: timeout expired", "",
         ServerFault::Unreachable},
        {"server closed the connection unexpectedly", "", ServerFault::Unreachable},
        {"connection to server at \"10.0.0.1\", port 5432 failed: FATAL:  sorry, too many "
         "clients already",
         "", ServerFault::Full},
        {"FATAL:  remaining connection slots are reserved for non-replication superuser "
         "connections",
         "53300", ServerFault::Full},
        {"FATAL:  the database system is starting up", "57P03", ServerFault::NotTaking},
        {"FATAL:  the database system is shutting down", "", ServerFault::NotTaking},
        {"ERROR:  cannot execute INSERT in a read-only transaction", "25006",
         ServerFault::NotTaking},
        {"FATAL:  role \"machine_tab1\" is not permitted to log in", "", ServerFault::Refused},
        {"FATAL:  password authentication failed for user \"velmora\"", "28P01",
         ServerFault::Refused},
        {"SSL error: certificate verify failed", "", ServerFault::Foreign},
        {"ERROR:  duplicate key value violates unique constraint", "23505", ServerFault::None},
        {"ERROR:  relation \"tbl_x\" does not exist", "42P01", ServerFault::None},
        {"ERROR:  permission denied for table tbl_TrainingGroupHistory", "42501",
         ServerFault::None},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::ClassifyServerFailure(c.said, c.state), c.fault) << c.said;
}

// A real connection to a port nobody listens on is told as unreachable, not as a refusal.
TEST(Serverlink, NobodyListeningIsUnreachable) {
    ScopedEnv ca("PGSSLROOTCERT", nullptr);
    ServerTarget t;
    t.hosts = "127.0.0.1";
    t.port = "1";
    t.connectTimeout = 2;
    PGconn* c = platform::ConnectServer(t);
    ASSERT_NE(PQstatus(c), CONNECTION_OK);
    EXPECT_EQ(platform::ClassifyServerError(PQerrorMessage(c)), platform::ServerFault::Unreachable)
        << PQerrorMessage(c);
    PQfinish(c);
}

}  // namespace
