/*
 * Passes the command line unchanged to holm::WinMain, whose result becomes the exit status.
 */
#include "standalone/Winmain.h"

int main(int argc, char** argv) { return holm::WinMain(argc, argv); }
