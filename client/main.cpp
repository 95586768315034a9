// ZENTClient: the training client.
#include "client/Registerscreens.h"
#include "client/Winmain.h"
#include "client/_formfingersetup.h"
#include "exercises/Registercounting.h"
#include "exercises/Registerexercises.h"

int main(int argc, char** argv) {
    // Each screen library registers its screens before the first one opens.
    client::RegisterClientScreens();
    client::RegisterExerciseScreens();
    client::RegisterCountingScreens();
    client::RegisterFingerSetupScreen();
    return client::WinMain(argc, argv);
}
