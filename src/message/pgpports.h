#pragma once

#include "toolkit/util/port.h"

#include <QString>

// The identities the PGP driver signs and decrypts for, answered by the compose window's
// subsystem, which owns them; the program installs it at start-up.
class PGPIdentities
{
public:
    virtual ~PGPIdentities() = default;
    // The GnuPG user ID of the identity with that address; empty when none is set.
    virtual QString pgpUserId(const QString &address) = 0;
};
Port<PGPIdentities> &pgpIdentities();
