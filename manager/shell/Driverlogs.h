#pragma once
// The PostgreSQL ODBC driver writes its log files (psqlodbc_*.log and mylog_*.log
// in /tmp, readable by everyone, every statement with its values) whenever its
// entry in the drivers' file (odbcinst.ini) says so and no open connection says
// otherwise, as while a connection closes, whatever the data source and the
// connection string ask. Debian's own entry turns the communication log on.
#include <string>

namespace manager {

// Gives the ODBC driver manager the drivers' entries in effect with every log
// off (its own trace too): a copy in a fresh folder of the account's own state
// folder ($XDG_STATE_HOME, else ~/.local/state, + /solvane/odbc/), named by ODBCSYSINI, beside the
// system's data sources. The copies a manager that was killed left there are
// cleared first. Called before the program's first ODBC call (the
// driver manager reads ODBCSYSINI once). False, changing nothing, when the
// entries cannot be read or the copy cannot be made (no home, a state folder
// another account may change): *reason then says why and what to do, and the
// program must open no connection, as the driver would read the system's
// entries with their logs.
bool KeepDriverLogsOff(std::string* reason = nullptr);

// The text of a drivers' file with Debug=0 and CommLog=0 in every section,
// and the driver manager's Trace=No (no TraceFile) in its section [ODBC].
std::string DriverEntriesWithLogsOff(const std::string& text);

}  // namespace manager
