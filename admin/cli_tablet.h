#pragma once
// The tablet's file: velmora.db made from the installation's database (or a new installation's
// rows), with the client's tables as db/schema.sql has them, never over records the server has
// not had.
#include <span>
#include <string>
#include <vector>

#include "admin/Commands.h"

namespace admin {

std::span<const CCommand> TabletCommands();

// SQL with true/false outside its string literals written as the tablet's 'True'/'False'.
std::string TabletBooleans(const std::string& sql);

}  // namespace admin
