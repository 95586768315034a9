// ZENTClient: the training client.
#include "client/Winmain.h"

// Each screen library registers its screens before the first one opens.
#if defined(SOLVANE_HAVE_SCREENS) && __has_include("client/Registerscreens.h")
#include "client/Registerscreens.h"
#define SOLVANE_REGISTER_SCREENS 1
#endif
#if defined(SOLVANE_HAVE_EXERCISES) && __has_include("exercises/Registerexercises.h")
#include "exercises/Registerexercises.h"
#define SOLVANE_REGISTER_EXERCISES 1
#endif
#if defined(SOLVANE_HAVE_COUNTING) && __has_include("exercises/Registercounting.h")
#include "exercises/Registercounting.h"
#define SOLVANE_REGISTER_COUNTING 1
#endif
#if defined(SOLVANE_HAVE_FINGER_SCREEN) && __has_include("client/_formfingersetup.h")
#include "client/_formfingersetup.h"
#define SOLVANE_REGISTER_FINGER_SCREEN 1
#endif

int main(int argc, char** argv) {
#ifdef SOLVANE_REGISTER_SCREENS
    client::RegisterClientScreens();
#endif
#ifdef SOLVANE_REGISTER_EXERCISES
    client::RegisterExerciseScreens();
#endif
#ifdef SOLVANE_REGISTER_COUNTING
    client::RegisterCountingScreens();
#endif
#ifdef SOLVANE_REGISTER_FINGER_SCREEN
    client::RegisterFingerSetupScreen();
#endif
    return client::WinMain(argc, argv);
}
