#pragma once

#include "installedport.h"

#include "message/pgpports.h"

#include <QHash>

// The identities' GnuPG user IDs for the life of this object, by address; out of the box
// there are none, so every address signs as itself, as in a program without identities.
class FakePGPIdentities final : public PGPIdentities
{
public:
    QHash<QString, QString> userIds;

    FakePGPIdentities()
        : port(pgpIdentities(), *this)
    {
    }

    QString pgpUserId(const QString &address) override { return userIds.value(address); }

private:
    InstalledPort<PGPIdentities> port;
};
