#include "admin/Commands.h"

#include <iostream>

#include "admin/Messages.h"
#include "admin/cli_machines.h"
#include "admin/cli_setup.h"
#include "admin/cli_standby.h"
#include "admin/cli_systemd.h"
#include "admin/cli_tablet.h"

namespace admin {

namespace {

// The table. A group of commands is one line here (and its unit in the build).
const CCommandGroup kGroups[] = {
    {"cluster", SetupCommands},   {"network", MachinesCommands}, {"standby", StandbyCommands},
    {"systemd", SystemdCommands}, {"tablet", TabletCommands},
};

void Usage(const CCommandGroup* only) {
    Complain(Text(Msg::UsageHead));
    for (const CCommandGroup& g : kGroups) {
        if (only && only != &g) continue;
        for (const CCommand& c : g.Commands())
            Complain(std::string("  solvane-admin ") + g.Name + " " + c.Name +
                     (*c.Usage ? " " : "") + c.Usage);
    }
}

}  // namespace

std::span<const CCommandGroup> CommandGroups() { return kGroups; }

void Say(const std::string& text) { std::cout << text << '\n' << std::flush; }
void Complain(const std::string& text) { std::cerr << text << '\n' << std::flush; }

int Fail(const std::string& text) {
    Complain(text);
    return 1;
}

int WrongUse(const char* group, const std::string& text) {
    if (!text.empty()) Complain(text);
    for (const CCommandGroup& g : kGroups)
        if (group && std::string(g.Name) == group) {
            Usage(&g);
            return 2;
        }
    Usage(nullptr);
    return 2;
}

int RunCommandLine(const Args& argv) {
    if (argv.size() < 2) return WrongUse(nullptr);
    for (const CCommandGroup& g : kGroups) {
        if (argv[0] != g.Name) continue;
        for (const CCommand& c : g.Commands()) {
            if (argv[1] != c.Name) continue;
            return c.Run(CInstallation::FromEnvironment(), Args(argv.begin() + 2, argv.end()));
        }
        return WrongUse(g.Name, Text(Msg::UnknownCommand, {argv[0] + " " + argv[1]}));
    }
    return WrongUse(nullptr, Text(Msg::UnknownCommand, {argv[0]}));
}

}  // namespace admin
