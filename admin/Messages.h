#pragma once
// Every word the administration program says to a person, in one catalogue (Japanese). A text's
// {1}, {2}, ... are the values given with it.
#include <initializer_list>
#include <string>

namespace admin {

enum class Msg {
    UsageHead,
    UnknownCommand,
    FileNotWritten,
    FolderNotMade,
    StateDamaged,
    NoSuperuserPassword,
    NoAppPassword,
    NoAdminHash,
    ToolFailed,
    SqlFileFailed,
    ServerNotReached,
    ClusterNotStarted,
    NoCluster,
    StatementFailed,
    MachinesHead,
    MachineJoined,
    MachineGiven,
    MachineRevoked,
    AnyAddress,
    NoMachines,
    TlsNotMade,
    TlsMade,
    NotAnAddress,
    NotOwnAddress,
    NoOwnAddress,
    PortTaken,
    NotListening,
    ServesLoopback,
    ServesNetwork,
    BadMachineName,
    NotServing,
    JoinFileExists,
    RoleOfOtherMachine,
    RoleNotOurs,
    JoinFileMade,
    WithSlot,
    NoSuchMachine,
    NoMachinesShort,
    RoleShutOut,
    SlotNotDropped,
    CertificateRevoked,
    MachineShutOut,
    CertificateMade,
    JoinFileTooLarge,
    JoinFileNotOwn,
    JoinFileLoose,
    NoJoinFile,
    NotAJoinFile,
    IsServerMachine,
    JoinFileUsed,
    JoinFileNotRemoved,
    Joined,
    NoEngineHere,
    SwitchoverNotNow,
    SwitchoverStarted,
    SwitchoverFailed,
    SwitchoverDone,
    KeeperNotStarted,
    KeeperRestarted,
    PathNotForUnit,
    UnitNeedsRoot,
    NoSystemd,
    UnitInstalled,
    RefreshNotDone,
    kCount  // the number of texts; not a text
};

// The text of id with its values put in.
std::string Text(Msg id, std::initializer_list<std::string> values = {});
// The catalogue's raw text of id (for the tests: every one is there and Japanese).
const char* RawText(Msg id);

}  // namespace admin
