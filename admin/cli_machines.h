#pragma once
// The care home's network: the server's certificates and addresses, and the machines let in to
// it (join, machines, revoke), and on a joined machine the joining file applied.
#include <span>

#include "admin/Commands.h"

namespace admin {

std::span<const CCommand> MachinesCommands();

// The login role of a machine's name: the name itself after "machine_", so that two names are
// never one role.
std::string MachineRole(const std::string& name);
// A machine's name is 1-40 small letters, digits, '-' and '_', starting with a letter or digit.
bool ValidMachineName(const std::string& name);

// The largest joining file read; anything larger is refused before it is read.
inline constexpr size_t kJoinFileMaxBytes = 64 * 1024;

}  // namespace admin
