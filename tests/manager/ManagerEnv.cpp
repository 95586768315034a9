#include "tests/manager/ManagerEnv.h"

#include <odbcinst.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "manager/shell/Commonfunc.h"
#include "manager/shell/Dbmain.h"

namespace mtest {

void WriteDataSource(const std::string& dir, const std::string& host, const std::string& port,
                     const std::string& database) {
    const std::string path = dir + "/odbc.ini";
    std::ofstream(path, std::ios::trunc).close();
    setenv("ODBCINI", path.c_str(), 1);
    // Through the installer calls: they also drop unixODBC's cache of profile
    // values, which would otherwise keep the previous file's values a while.
    const std::pair<const char*, std::string> values[] = {{"Driver", "PostgreSQL Unicode"},
                                                          {"Servername", host},
                                                          {"Port", port},
                                                          {"Database", database},
                                                          {"Username", "velmora"},
                                                          {"CommLog", "0"},
                                                          {"Debug", "0"}};
    for (const auto& [key, value] : values)
        if (!SQLWritePrivateProfileString("VELMORA", key, value.c_str(), "odbc.ini"))
            throw std::runtime_error("cannot write the data source");
}

ManagerEnv::ManagerEnv() {
    db_ = std::make_unique<solvane::test::FreshDatabase>("mgr");
    WriteDataSource(Dir(), db_->host(), db_->port(), db_->name());
    dm_ = std::make_unique<manager::TDataModuleDB>();
    manager::DataModuleDB = dm_.get();
    manager::DataModuleMsg = &msg_;
    manager::gCommonFunc.AttachDatabase(&dm_->Database);
}

ManagerEnv::~ManagerEnv() {
    manager::gCommonFunc.AttachDatabase(nullptr);
    dm_.reset();
    manager::DataModuleDB = nullptr;
    manager::DataModuleMsg = nullptr;
    manager::CDBMain::Release();
}

bool ManagerEnv::Connect() {
    if (!dm_->ConnectPq()) return false;
    dm_->Database.Open();
    return true;
}

std::string ManagerEnv::Scalar(const std::string& sql) {
    PGconn* c = db_->adminConnect();
    std::string v = solvane::test::QueryScalar(c, sql);
    PQfinish(c);
    return v;
}

void ManagerEnv::Exec(const std::string& sql) {
    if (!db_->exec(sql)) throw std::runtime_error("statement failed: " + sql);
}

std::string Hex(const std::string& bytes) {
    return manager::TDataModuleDB::BinToHex(reinterpret_cast<const unsigned char*>(bytes.data()),
                                            bytes.size());
}

}  // namespace mtest
