#pragma once
// The installation's recovery kit: what the server machine alone holds and a new node needs
// when its disk is gone (the CA's key and certificate, the revocation list, the administration's
// state, the database superuser's password file), sealed with a passphrase the administrator
// types and kept off the machines.
#include <span>
#include <string>

#include "admin/Commands.h"

namespace admin {

// `network kit FILE [--first]` and `network restore-kit FILE`.
int WriteKit(const CInstallation& at, const Args& args);
int RestoreKit(const CInstallation& at, const Args& args);

// The shortest passphrase taken.
inline constexpr size_t kKitPassphraseMin = 10;

}  // namespace admin
