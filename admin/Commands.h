#pragma once
// The administration program's commands: one table of command groups, each group's commands in
// a unit of its own (cli_setup, cli_machines, ...). A new group is one line in the table.
#include <span>
#include <string>
#include <vector>

#include "admin/Adminrun.h"

namespace admin {

using Args = std::vector<std::string>;

struct CCommand {
    const char* Name;   // "join"
    const char* Usage;  // "NAME [FILE]": what follows the name
    int (*Run)(const CInstallation& at, const Args& args);
};

struct CCommandGroup {
    const char* Name;  // "network": the first word on the command line
    std::span<const CCommand> (*Commands)();
};

// Every group, in the order the usage lists them.
std::span<const CCommandGroup> CommandGroups();

// The program: `solvane-admin GROUP COMMAND ARGS...`; its exit status.
int RunCommandLine(const Args& argv);

// What a command says: to standard output, or, for what went wrong, to standard error.
void Say(const std::string& text);
void Complain(const std::string& text);
// A failure told and its exit status (1).
int Fail(const std::string& text);
// A wrong command line (2), with the group's usage.
int WrongUse(const char* group, const std::string& text = "");

}  // namespace admin
