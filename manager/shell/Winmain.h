#pragma once
// Start-up and end of the manager program.
namespace platform {
class NamedMutex;
}

namespace manager {

// Takes the manager's single-instance lock; shows the duplicate-start message
// and returns false when another copy holds it.
bool AcquireSingleInstance(platform::NamedMutex& mutex);

int WinMain(int argc, char** argv);

}  // namespace manager
