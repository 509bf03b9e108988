/*
 * Relays identity additions and removals as signals of one shared notifier, made on first use.
 */
#include "compose/identitynotifier.h"

IdentityNotifier &identityNotifier()
{
    static IdentityNotifier notifier;
    return notifier;
}

void identityAdded(Identity *identity)
{
    emit identityNotifier().added(identity);
}

void identityRemoved(Identity *identity)
{
    emit identityNotifier().removed(identity);
}
