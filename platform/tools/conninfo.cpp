// Prints the connection string of the installation's server for the scripts' psql (the same
// keywords every program uses), from the environment scripts/run sets. No password is in it.
//   solvane-conninfo DATABASE APPLICATION [USER]
#include <iostream>

#include "platform/Serverlink.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: solvane-conninfo DATABASE APPLICATION [USER]\n";
        return 2;
    }
    platform::ServerTarget t;
    t.database = argv[1];
    t.application = argv[2];
    if (argc > 3) t.user = argv[3];
    std::cout << platform::ConninfoText(platform::MakeServerKeywords(t)) << '\n';
    return 0;
}
