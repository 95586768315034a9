#pragma once
// The live copy on the failover engine (pg_auto_failover): what the engine says about its nodes,
// and the steps a person takes through it (trading places for planned work). Everything goes
// through the engine's own tool, never around it.
#include <span>

#include "admin/Commands.h"
#include "platform/Failoverengine.h"

namespace admin {

std::span<const CCommand> StandbyCommands();

// This machine as a node of the engine (its var/), or false when it is none.
bool EngineNodeHere(const CInstallation& at, platform::EngineNode& node);
// pg_autoctl's argument vector run as the database's account, in the engine's environment.
CToolResult RunEngine(const platform::EngineNode& node, const std::vector<std::string>& argv);
// The keeper of this machine's node stopped the planned way (a standby first put in maintenance,
// so that the server does not wait for it); false when it was not stopped.
bool StopEngineNode(const CInstallation& at);
// What the engine's monitor reports, asked from this machine.
platform::EngineState AskEngine(const platform::EngineNode& node);

}  // namespace admin
