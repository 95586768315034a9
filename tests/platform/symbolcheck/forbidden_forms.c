/* The same check on a C file's objects. */
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

/* row: file */
int CFopen(const char* p) {
    FILE* f = fopen(p, "r");
    return f ? fclose(f) : -1;
}
/* row: file */
int COpen(const char* p) { return open(p, O_RDONLY); }
/* row: process */
int CPopen(const char* command) {
    FILE* p = popen(command, "r");
    return p ? pclose(p) : -1;
}
