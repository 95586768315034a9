#pragma once
// A fresh database per test and an application-role connection to it.
#include <memory>
#include <string>
#include <vector>

#include "tests/support/TestDb.h"

namespace solvane::test {

class PgFixture : public ::testing::Test {
protected:
    void SetUp() override {
        SOLVANE_REQUIRE_PG_OR_SKIP();
        db_ = std::make_unique<FreshDatabase>("db");
        conn_ = db_->appConnect();
        ASSERT_EQ(PQstatus(conn_), CONNECTION_OK) << PQerrorMessage(conn_);
    }
    void TearDown() override {
        if (conn_) PQfinish(conn_);
        conn_ = nullptr;
        db_.reset();
    }

    std::string Scalar(const std::string& sql) { return QueryScalar(conn_, sql); }
    std::string State(const std::string& sql) { return ExecState(conn_, sql); }

    // All rows of a query, each row's columns joined by "|".
    std::vector<std::string> Rows(const std::string& sql) {
        std::vector<std::string> out;
        PGresult* r = PQexec(conn_, sql.c_str());
        EXPECT_EQ(PQresultStatus(r), PGRES_TUPLES_OK) << sql << ": " << PQerrorMessage(conn_);
        for (int i = 0; i < PQntuples(r); ++i) {
            std::string row;
            for (int j = 0; j < PQnfields(r); ++j)
                row += (j ? "|" : "") + std::string(PQgetvalue(r, i, j));
            out.push_back(row);
        }
        PQclear(r);
        return out;
    }

    std::unique_ptr<FreshDatabase> db_;
    PGconn* conn_ = nullptr;
};

}  // namespace solvane::test
