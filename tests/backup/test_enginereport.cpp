// ZENTBackup's line on a machine of the failover engine: its keeper's last report, and a keeper
// that stopped writing it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>

#include "backup/Standbystatus.h"
#include "platform/Clock.h"
#include "tests/support/SilentListener.h"

namespace {

TEST(EngineReportLine, TheKeepersReportIsShownAndAStoppedKeeperIsSaid) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string var = dir.path().toStdString();
    EXPECT_FALSE(backup::ReadEngineReport(var).here) << "no engine here: the replication line";
    const std::string report =
        "[{\"health\": 1, \"nodename\": \"server\", \"nodehost\": \"10.0.0.1\", \"nodeport\": "
        "5432, \"current_group_state\": \"primary\", \"assigned_group_state\": \"primary\"}, "
        "{\"health\": 0, \"nodename\": \"office\", \"nodehost\": \"10.0.0.2\", \"nodeport\": "
        "5432, \"current_group_state\": \"secondary\", \"assigned_group_state\": "
        "\"catchingup\"}]";
    struct Case {
        const char* what;
        std::string text;
        long long age;
        std::string says;
    };
    const Case cases[] = {
        {"fresh", report, 0,
         "「office」（10.0.0.2）: スタンバイです（追従しています）。次に: "
         "スタンバイです（追いつこうとしています）。監視役から応答がありません"},
        {"the monitor did not answer", "", 0, "監視役のマシンに問い合わせられません"},
        {"the keeper stopped", report, 120, "この機械のエンジンの番人から"},
    };
    for (const Case& c : cases) {
        const std::string path = platform::EngineReportFile(var);
        std::ofstream(path, std::ios::trunc) << c.text;
        const time_t then = std::time(nullptr) - c.age;
        const utimbuf times{then, then};
        ASSERT_EQ(::utime(path.c_str(), &times), 0);
        const backup::EngineReport r = backup::ReadEngineReport(var);
        EXPECT_TRUE(r.here) << c.what;
        const std::string line = backup::EngineReportText(r);
        EXPECT_NE(line.find(c.says), std::string::npos) << c.what << ": " << line;
    }
}

// ZENTBackup's standby line asks the server and its standby (two hosts): a first host whose
// packets go nowhere never keeps the answer of the one that answers for its own 5 s timeout.
TEST(StandbyLine, AFirstHostThatIsSilentNeverHoldsTheAnswer) {
    const char* port = std::getenv("PGPORT");
    if (!port) GTEST_SKIP() << "no test server";
    const solvane::test::SilentListener silent;
    ASSERT_TRUE(silent.Listening());
    platform::ServerTarget t;
    t.hosts = "127.0.0.1,127.0.0.1";
    t.port = silent.Port() + "," + port;
    t.database = "postgres";
    const QString asking = QStringLiteral("スタンバイ: 確かめています…");
    const uint32_t before = platform::TickCount();
    auto label = std::make_unique<backup::TStandbyLabel>(nullptr, t);
    QTRY_VERIFY_WITH_TIMEOUT(label->text() != asking, 30000);
    const uint32_t took = platform::TickCount() - before;
    EXPECT_LT(took, 4000u) << "the answer waited " << took << " ms";
    EXPECT_NE(label->text().toStdString(), backup::StandbyStatusText({})) << "the server answered";
    label.reset();
}

}  // namespace
