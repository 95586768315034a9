#pragma once
// A manager set up against a fresh database: a data source of this process's
// own (ODBCINI in a temp dir) pointing at it, and the global data modules.
#include <QTemporaryDir>
#include <memory>
#include <string>

#include "manager/shell/_datamoduledb.h"
#include "manager/shell/_datamodulemsg.h"
#include "tests/support/TestDb.h"

namespace mtest {

// Writes the data source VELMORA into a private odbc.ini and points ODBCINI at it.
void WriteDataSource(const std::string& dir, const std::string& host, const std::string& port,
                     const std::string& database);

class ManagerEnv {
public:
    ManagerEnv();   // throws when the server refuses
    ~ManagerEnv();  // disconnects, clears the globals

    bool Connect();  // ConnectPq + Database.Open, as the main window does

    solvane::test::FreshDatabase& Db() { return *db_; }
    manager::TDataModuleDB& Dm() { return *dm_; }
    std::string Dir() const { return dir_.path().toStdString(); }
    std::string Scalar(const std::string& sql);  // as superuser on the fresh database
    void Exec(const std::string& sql);

private:
    QTemporaryDir dir_;
    std::unique_ptr<solvane::test::FreshDatabase> db_;
    std::unique_ptr<manager::TDataModuleDB> dm_;
    manager::TDataModuleMsg msg_;
};

// Hex text of a few fixed bytes, for photo and template columns.
std::string Hex(const std::string& bytes);

}  // namespace mtest
