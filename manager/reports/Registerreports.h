#pragma once
namespace manager {
// Gives the main window its report forms and the user screen its
// date-range and progress-report option dialogs.
void RegisterReportScreens();
}  // namespace manager
