#pragma once
// A care home's machines on one host, for the tests that run several: the server machine in a
// network namespace of its own (set up by the set-up scripts as scripts/run makes it), the other
// machines as folders of their own (var/, HOME, runtime folder), each given the environment
// scripts/run gives its programs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace solvane::test {

// The whole of a file ("" when it cannot be read).
std::string Slurp(const std::string& path);

// RunProgram with stdout (and nothing else) kept in *out when given.
int Exec(const std::vector<std::string>& argv, std::string* out = nullptr);

// argv run inside the network namespace ns with a clean environment (PATH, LANG only) from /.
int InNamespace(const std::string& ns, std::vector<std::string> argv, std::string* out = nullptr);

// A server machine's var/ in ns: the superuser's and the programs' password files, ZENTBackup's
// registry, a cluster on a loopback port (initialised, started, loaded with the first account
// "admin1"). The caller then serves an address with scripts/network.
::testing::AssertionResult MakeServerMachine(const std::string& root, const std::string& ns,
                                             const std::string& var, const std::string& hashpw);

// Makes a joined machine's folders under home (HOME, a private runtime folder) and applies its
// joining file there with the set-up scripts.
::testing::AssertionResult ApplyJoinFile(const std::string& root, const std::string& home,
                                         const std::string& file);

// This process becomes the machine whose folders are under home: the database settings
// machine_env gives its programs, its HOME, runtime folder and registry, its var/ as the working
// directory. The caller releases the programs' shared connections.
::testing::AssertionResult BecomeMachine(const std::string& root, const std::string& home);

// The INSERT of patient `id` (login ID "p<id>") the machines' tests save runs for.
std::string NewPatientSql(int id);

}  // namespace solvane::test
