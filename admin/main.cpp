// The installation's administration program: set-up, the care home's network, the tablet file.
//   solvane-admin GROUP COMMAND ARGS...   (solvane-admin alone lists them)
#include <sys/stat.h>

#include "admin/Commands.h"

int main(int argc, char** argv) {
    // Everything it makes holds secrets or the patients' data: for this account alone.
    ::umask(077);
    return admin::RunCommandLine(admin::Args(argv + 1, argv + argc));
}
