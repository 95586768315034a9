// The seeded trainings of the shared database agree with the client's
// built-in catalogue.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>

#include "client/Dbplayparam.h"
#include "tests/support/TestDb.h"

using namespace client;

namespace {

struct Conn {
    PGconn* c;
    ~Conn() { PQfinish(c); }
};

struct TrainingRow {
    std::string name;
    bool kind1, kind2, level, speed, mark, time;
    int defaultCount;
};

bool IsTrue(const char* v) { return v && (v[0] == 't' || v[0] == 'T'); }

}  // namespace

TEST(SeedRows, TrainingsAgreeWithTheCatalogue) {
    SOLVANE_REQUIRE_PG_OR_SKIP();
    solvane::test::FreshDatabase db("core_seed");
    Conn conn{solvane::test::Connect(db.name(), db.appUser(), "UTF8")};
    ASSERT_EQ(PQstatus(conn.c), CONNECTION_OK) << PQerrorMessage(conn.c);

    std::unique_ptr<PGresult, decltype(&PQclear)> rows(
        PQexec(conn.c,
               "SELECT TrainingID, TrainingName, Kind1Flg, Kind2Flg, LevelFlg, SpeedFlg, "
               "ResultMarkFlg, ResultTimeFlg, DefaultCount FROM mst_Training ORDER BY TrainingID"),
        &PQclear);
    ASSERT_EQ(PQresultStatus(rows.get()), PGRES_TUPLES_OK) << PQerrorMessage(conn.c);
    std::map<int, TrainingRow> seeded;
    for (int r = 0; r < PQntuples(rows.get()); ++r) {
        auto v = [&](int c) { return PQgetvalue(rows.get(), r, c); };
        seeded[std::atoi(v(0))] = {v(1),         IsTrue(v(2)), IsTrue(v(3)), IsTrue(v(4)),
                                   IsTrue(v(5)), IsTrue(v(6)), IsTrue(v(7)), std::atoi(v(8))};
    }
    ASSERT_EQ(seeded.size(), size_t(TrainingCatalogueCount));

    for (const TrainingDefinition& t : TrainingCatalogue) {
        SCOPED_TRACE(t.Key);
        auto it = seeded.find(t.TrainingID);
        ASSERT_NE(it, seeded.end());
        const TrainingRow& s = it->second;
        EXPECT_EQ(s.name, t.Caption);
        EXPECT_EQ(s.kind1, t.Kind1Count > 0);
        EXPECT_EQ(s.kind2, t.Kind2Count > 0);
        EXPECT_EQ(s.level, t.LevelMax > 0);
        EXPECT_EQ(s.speed, t.SpeedMax > 0);
        EXPECT_EQ(s.mark, t.ScoreMode != SCORE_NONE);
        EXPECT_EQ(s.time, t.ShowTime != 0);
        EXPECT_EQ(s.defaultCount, t.Default.Count);
    }

    // The named values of kinds, levels and speeds are numbered 1 ... the
    // catalogue's maximum, so every condition a run records names a row.
    std::unique_ptr<PGresult, decltype(&PQclear)> paras(
        PQexec(conn.c,
               "SELECT TrainingID, ParaAttribute, No FROM mst_TrainingPara "
               "WHERE NOT Deleted AND ParaAttribute BETWEEN 1 AND 4"),
        &PQclear);
    ASSERT_EQ(PQresultStatus(paras.get()), PGRES_TUPLES_OK) << PQerrorMessage(conn.c);
    std::map<std::pair<int, int>, std::set<int>> nos;
    for (int r = 0; r < PQntuples(paras.get()); ++r)
        nos[{std::atoi(PQgetvalue(paras.get(), r, 0)), std::atoi(PQgetvalue(paras.get(), r, 1))}]
            .insert(std::atoi(PQgetvalue(paras.get(), r, 2)));
    for (const TrainingDefinition& t : TrainingCatalogue) {
        const int max[5] = {0, t.Kind1Count, t.Kind2Count, t.LevelMax, t.SpeedMax};
        for (int attr = 1; attr <= 4; ++attr) {
            std::set<int> expected;
            for (int n = 1; n <= max[attr]; ++n) expected.insert(n);
            EXPECT_EQ((nos[{t.TrainingID, attr}]), expected) << t.Key << " attribute " << attr;
        }
    }
}
