// A server whose connections are all taken answers, and says so: every program tells "the server
// is full" apart from "the server cannot be reached".
#include "backup/_formmain.h"
#include "tests/db/TwoMachines.h"

namespace {

using namespace nettest;

const std::string kFull = "接続の数がいっぱい";
const std::string kAway = "に接続できません";

TEST_F(TwoMachines, AFullServerIsToldAsFullNotAsOutOfReach) {
    AddPatient(1000);
    // A server that takes few connections, so the test can take them all.
    ASSERT_EQ(InServer({"bash", "-c",
                        "source \"$0\"/scripts/common.sh; machine_env \"$1\"; "
                        "PGPASSFILE=\"$1\"/pgpass.postgres psql -X -q -v ON_ERROR_STOP=1 "
                        "-U postgres -d velmora -c 'ALTER SYSTEM SET max_connections = 10'",
                        kRoot, server_}),
              0);
    ASSERT_EQ(InServer({kRoot + "/scripts/pgcluster", "stop", server_ + "/pg"}), 0);
    ASSERT_EQ(InServer({kRoot + "/scripts/pgcluster", "start", server_ + "/pg"}), 0);

    // The training room's machine takes every connection the programs may have.
    Become("tab1");
    std::vector<PGconn*> taken;
    std::string refusal;
    for (int i = 0; i < 20 && refusal.empty(); ++i) {
        PGconn* c = ConnectAsMachine();
        if (PQstatus(c) == CONNECTION_OK) {
            taken.push_back(c);
        } else {
            refusal = PQerrorMessage(c);
            PQfinish(c);
        }
    }
    ASSERT_EQ(platform::ClassifyServerError(refusal), platform::ServerFault::Full) << refusal;
    ASSERT_FALSE(taken.empty());

    // The client keeps the run and says why in words of a full server.
    {
        platform::ScopedMessageBoxRecorder boxes;
        client::TDataModuleDB dm;
        client::PlayResult r = Run1(70);
        EXPECT_FALSE(dm.SaveHistory(1000, 0, r));
        EXPECT_TRUE(dm.LastRunKept);
        EXPECT_EQ(dm.LastServerFault, platform::ServerFault::Full);
        ASSERT_EQ(boxes.Count(), 1u);
        const std::string said = boxes.Last().text.toStdString();
        EXPECT_NE(said.find(kFull), std::string::npos) << said;
        EXPECT_EQ(said.find(kAway), std::string::npos) << said;
    }

    // The manager: its libpq connection refused; then, one connection freed, its data source is
    // the one refused.
    Become("office");
    {
        manager::TDataModuleDB dm;
        EXPECT_FALSE(dm.ConnectPq());
        EXPECT_EQ(dm.LastServerFault, platform::ServerFault::Full);
        PQfinish(taken.back());
        taken.pop_back();
        ASSERT_TRUE(dm.ConnectPq());
        EXPECT_THROW(dm.Database.Open(), manager::EDatabaseError);
        EXPECT_EQ(dm.Database.ConnectFault(), platform::ServerFault::Full);
        const std::string said = manager::ServerAwayText(dm.Database.ConnectFault());
        EXPECT_NE(said.find(kFull), std::string::npos) << said;
        EXPECT_EQ(said.find(kAway), std::string::npos) << said;
        dm.DisconnectPq();
    }

    // The slot the manager let go taken again.
    taken.push_back(ConnectAsMachine());
    ASSERT_EQ(PQstatus(taken.back()), CONNECTION_OK) << PQerrorMessage(taken.back());

    // ZENTBackup: asking the server's version before a dump meets the full server, and says so.
    {
        backup::TMainForm form;
        platform::ServerFault fault = platform::ServerFault::None;
        EXPECT_LT(backup::AskServerVersion(backup::ReadInstallSettings(), &fault), 0);
        EXPECT_EQ(fault, platform::ServerFault::Full);
        EXPECT_TRUE(form.FindPgBinDir().isEmpty());
        const std::string said = form.PgBinProblem.toStdString();
        EXPECT_NE(said.find(kFull), std::string::npos) << said;
        EXPECT_EQ(said.find("接続できない"), std::string::npos) << said;
    }
    for (PGconn* c : taken) PQfinish(c);
}

}  // namespace
