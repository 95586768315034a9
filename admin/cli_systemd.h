#pragma once
// The server starts with its machine: a systemd unit that starts the installation's database at
// boot and stops it cleanly at shutdown, as the unprivileged account that runs it.
#include <span>
#include <string>

#include "admin/Commands.h"

namespace admin {

std::span<const CCommand> SystemdCommands();

// The unit's name and its text for the cluster under dir, run as `account`; "" when a path
// cannot stand in a unit file.
inline constexpr const char* kUnitName = "solvane-database.service";
std::string UnitText(const CInstallation& at, const std::string& dir, const std::string& account);

}  // namespace admin
