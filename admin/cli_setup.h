#pragma once
// The installation's own database cluster: made, started, stopped, loaded and brought up to date.
#include <span>

#include "admin/Commands.h"

namespace admin {

std::span<const CCommand> SetupCommands();

// The schema's files in db/, in the order they apply: `load` runs every one on a new database,
// `upgrade` those marked for a database that exists. The one list of them.
struct CSqlFile {
    const char* Name;
    bool OnUpgrade;
};
std::span<const CSqlFile> SqlFiles();

// Starts the cluster under dir (after the standby's check), as `cluster start` does.
int StartCluster(const CInstallation& at, const std::string& dir);

}  // namespace admin
