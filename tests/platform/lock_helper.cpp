// Test helper: lock_helper NAME [hold]. Exit 0 and print "held" if the named
// mutex was acquired (with "hold": then wait until stdin closes or killed),
// exit 1 if another process holds it.
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/NamedMutex.h"

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    platform::NamedMutex m(argv[1]);
    if (!m.Acquire()) {
        std::puts("refused");
        return 1;
    }
    std::puts("held");
    std::fflush(stdout);
    if (argc > 2 && std::strcmp(argv[2], "hold") == 0) {
        char c;
        while (read(0, &c, 1) > 0) {
        }
    }
    return 0;
}
